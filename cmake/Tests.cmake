enable_testing()
include(GoogleTest)

# The engine's tests link the engine alone; everything else links the shared code.
add_library(kwt7_test_support STATIC tests/support/RealtimeGuard.cpp)
target_link_libraries(kwt7_test_support PUBLIC ${CMAKE_DL_LIBS})

add_executable(greylag_tests
    tests/engine/KernelTests.cpp
    tests/engine/EngineTests.cpp
    tests/engine/ConvolutionTests.cpp
    tests/engine/ParamsTests.cpp
    tests/engine/TanhTests.cpp
    tests/engine/QualityTests.cpp
    tests/support/RealtimeGuardTests.cpp)
target_link_libraries(greylag_tests PRIVATE greylag kwt7_test_support GTest::gtest_main)
gtest_discover_tests(greylag_tests DISCOVERY_TIMEOUT 60)

add_executable(kwt7_tests
    tests/TestMain.cpp
    tests/hw/CompareTests.cpp
    tests/hw/MidiLearnTests.cpp
    tests/hw/PresetFileTests.cpp
    tests/hw/ProgramTests.cpp
    tests/hw/StateTests.cpp
    tests/hw/ProcessorTests.cpp
    tests/hw/TapsTests.cpp
    tests/hw/TransitionTests.cpp
    tests/hw/UndoTests.cpp
    tests/hw/XmlGuardTests.cpp
    tests/hw/UnitLayerTests.cpp
    tests/hw/ValueTextTests.cpp
    tests/tamberlo/GoldenOutputTests.cpp
    tests/tamberlo/PortTests.cpp
    tests/tamberlo/UnitTests.cpp
    tests/tamberlo/QualityTests.cpp
    tests/tamberlo/TailTests.cpp)
kwt7_use_shared_code(kwt7_tests PRIVATE)
target_link_libraries(kwt7_tests PRIVATE kwt7_test_support GTest::gtest)

# Theme and face layout readers; their tests read the unit's data and typeface files from the
# source tree.
target_sources(kwt7_tests PRIVATE
    tests/hw/ThemeTests.cpp
    tests/hw/FaceLayoutTests.cpp
    tests/hw/ShippedFaceTests.cpp
    tests/hw/ReaderFuzzTests.cpp)
target_compile_definitions(kwt7_tests PRIVATE KWT7_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# The command-line renderer, run as a program; the loudness target is shown on the demo loop.
target_sources(kwt7_tests PRIVATE
    tests/cli/CliTests.cpp
    tests/cli/LoudnessTests.cpp
    tests/cli/BatchTests.cpp
    tests/cli/StopSignalTests.cpp)
target_compile_definitions(kwt7_tests PRIVATE
    KWT7_CLI="$<TARGET_FILE:kwt7>"
    KWT7_DEMO_LOOP="$<TARGET_FILE:kwt7_demo_loop>")
target_link_libraries(kwt7_tests PRIVATE PkgConfig::KWT7_SNDFILE)
add_dependencies(kwt7_tests kwt7 kwt7_demo_loop)
gtest_discover_tests(kwt7_tests DISCOVERY_TIMEOUT 60)

# The signed update list; the key tool's test runs the built tool.
target_sources(kwt7_tests PRIVATE
    tests/update/InteropTests.cpp
    tests/update/ManifestTests.cpp
    tests/update/VerdictTests.cpp
    tests/update/VersionAndUrlTests.cpp
    tests/update/UpdateCheckerTests.cpp)
target_link_libraries(kwt7_tests PRIVATE kwt7_update_signing)
target_compile_definitions(kwt7_tests PRIVATE KWT7_UPDATE_KEY_TOOL="$<TARGET_FILE:kwt7_update_key>")
add_dependencies(kwt7_tests kwt7_update_key)

# The processor driven as hosts drive it, audio on a thread of its own; non-finite input.
target_sources(kwt7_tests PRIVATE
    tests/stress/ProcessorStressTests.cpp
    tests/stress/NonFiniteInputTests.cpp
    tests/stress/QualitySwitchTests.cpp)

# A VST3 host of its own (JUCE's hosting, compiled separately), loading the built bundle.
# JUCE's VST3 hosting, compiled once apart from the plug-in's code, for the host test and the
# hosted benchmark: they are hosts of their own and must not share the plug-in's code.
add_library(kwt7_vst3_host STATIC)
target_link_libraries(kwt7_vst3_host PRIVATE juce::juce_audio_processors juce::juce_recommended_config_flags
    PUBLIC PkgConfig::KWT7_SYSTEM_LIBS)
target_compile_definitions(kwt7_vst3_host PUBLIC
    JUCE_PLUGINHOST_VST3=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STANDALONE_APPLICATION=1
    KWT7_VST3_BUNDLE="$<TARGET_GENEX_EVAL:KwT7_VST3,$<TARGET_PROPERTY:KwT7_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")

# A host of both built bundles (tests/support/HostedBundles.h): JUCE's VST3 hosting and lilv.
function(kwt7_use_bundle_hosts target)
    target_link_libraries(${target} PRIVATE kwt7_vst3_host PkgConfig::KWT7_LILV)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} $<TARGET_PROPERTY:kwt7_vst3_host,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:kwt7_vst3_host,COMPILE_DEFINITIONS>
        KWT7_LV2_URI="${KWT7_LV2_URI}"
        KWT7_LV2_BUNDLE="$<TARGET_FILE_DIR:KwT7_LV2>"
        KWT7_VERSION="${PROJECT_VERSION}")
    add_dependencies(${target} KwT7_VST3 KwT7_LV2)
endfunction()

add_executable(kwt7_host_tests tests/TestMain.cpp tests/host/Vst3HostTests.cpp tests/host/Lv2HostTests.cpp)
kwt7_use_bundle_hosts(kwt7_host_tests)
# The real-time guard's allocator and lock replacements must also catch the LV2 bundle's calls.
target_link_libraries(kwt7_host_tests PRIVATE kwt7_test_support GTest::gtest)
set_target_properties(kwt7_host_tests PROPERTIES ENABLE_EXPORTS ON)

# Idle instances of both formats loaded as hosts load them, the LV2 through lilv; every thread of
# the host's process is watched.
target_sources(kwt7_host_tests PRIVATE tests/host/IdleWakeTests.cpp)
gtest_discover_tests(kwt7_host_tests DISCOVERY_TIMEOUT 60 TEST_FILTER "-Hosted/IdleInstance.*")
# Measured with no other test running: JUCE listens for windows coming and going anywhere on the
# display, so another test's windows would wake the idle instance.
gtest_discover_tests(kwt7_host_tests DISCOVERY_TIMEOUT 60 TEST_FILTER "Hosted/IdleInstance.*"
    PROPERTIES RUN_SERIAL TRUE)

# Debian's LV2 validator (lv2_validate from lv2-dev, running sordi's sord_validate) over the built
# bundle's metadata.
add_test(NAME Lv2BundleValidates
    COMMAND sh -c "lv2_validate \"$0\"/*.ttl" "$<TARGET_FILE_DIR:KwT7_LV2>")
# jalv, Debian's console LV2 host, runs the bundle on a JACK server of its own (tests/lv2/jalv.sh).
add_test(NAME Lv2JalvSetsAControl
    COMMAND ${PROJECT_SOURCE_DIR}/tests/lv2/jalv.sh "$<TARGET_FILE_DIR:KwT7_LV2>" ${KWT7_LV2_URI})
# Its UI in jalv.gtk3 (tests/lv2/jalv-gtk.sh), alone: it moves the display's mouse.
add_test(NAME Lv2JalvGtkShowsTheEditor
    COMMAND ${PROJECT_SOURCE_DIR}/tests/lv2/jalv-gtk.sh "$<TARGET_FILE_DIR:KwT7_LV2>" ${KWT7_LV2_URI})
set_tests_properties(Lv2JalvGtkShowsTheEditor PROPERTIES RUN_SERIAL TRUE TIMEOUT 120)
# Sanitizer builds leave the plug-in bundles out, and these tests with them.
set_tests_properties(Lv2BundleValidates Lv2JalvSetsAControl Lv2JalvGtkShowsTheEditor PROPERTIES LABELS bundle)

# The real-DAW test: Debian's Ardour 7, headless, loads the built VST3 and exports a test signal
# through it; kwt7_daw_check makes the signal and judges the exports (tests/daw/run.sh).
add_executable(kwt7_daw_check tests/daw/DawCheck.cpp)
target_link_libraries(kwt7_daw_check PRIVATE juce::juce_recommended_config_flags juce::juce_recommended_warning_flags)
add_dependencies(kwt7_daw_check KwT7_VST3 KwT7_LV2)
add_test(NAME DawArdourExport
    COMMAND ${PROJECT_SOURCE_DIR}/tests/daw/run.sh
        "$<TARGET_GENEX_EVAL:KwT7_VST3,$<TARGET_PROPERTY:KwT7_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
        "$<TARGET_FILE_DIR:KwT7_LV2>"
        $<TARGET_FILE:kwt7_daw_check>)
set_tests_properties(DawArdourExport PROPERTIES LABELS daw TIMEOUT 900)

# Probes of the unit's curves, on stand-in units and on the limiter itself, and the renderer's
# measure command, whose sources are compiled in here as well.
target_sources(kwt7_tests PRIVATE
    tests/hw/ProbeTests.cpp
    tests/tamberlo/ProbedCurveTests.cpp
    tests/cli/MeasureCommandTests.cpp)
target_link_libraries(kwt7_tests PRIVATE kwt7_cli)

# Editor components painted into images and driven by synthetic mouse events, no window needed;
# and the face art: the committed images are what the generator draws, and each frame shows what
# the layout expects of it. Their own executable, so the sanitizer builds need not compile or run
# them.
add_executable(kwt7_gui_tests
    tests/TestMain.cpp
    tests/gui/LookAndFeelTests.cpp
    tests/gui/MenuBarTests.cpp
    tests/gui/FaceControlTests.cpp
    tests/gui/FaceplateTests.cpp
    tests/gui/EditorTests.cpp
    tests/gui/EditorRepaintTests.cpp
    tests/gui/DisplayTests.cpp
    tests/gui/NoticesTests.cpp
    tests/gui/SignalDisplayTests.cpp
    tests/gui/ResponseDisplayTests.cpp
    tests/gui/EditorUpdateTests.cpp
    tests/tamberlo/FaceArtTests.cpp)
target_link_libraries(kwt7_gui_tests PRIVATE kwt7_face_art_lib kwt7_update_signing)
kwt7_use_shared_code(kwt7_gui_tests PRIVATE)
target_link_libraries(kwt7_gui_tests PRIVATE kwt7_test_support GTest::gtest)
target_compile_definitions(kwt7_gui_tests PRIVATE KWT7_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
gtest_discover_tests(kwt7_gui_tests DISCOVERY_TIMEOUT 60)

# The release files, made from this build folder as `./dev package` makes them from its Release
# build (packaging/package.sh), so CI checks the packaging without building the plug-ins twice.
# make.sh makes them and unpacks the .deb; the checks share that folder; the last removes it
# (KWT7_PACKAGE_KEEP=1 keeps it).
set(kwt7_package_dir ${CMAKE_BINARY_DIR}/package-test)
add_test(NAME PackageMake COMMAND ${PROJECT_SOURCE_DIR}/tests/package/make.sh ${CMAKE_BINARY_DIR} ${kwt7_package_dir})
add_test(NAME PackageDeb
    COMMAND ${PROJECT_SOURCE_DIR}/tests/package/deb.sh ${kwt7_package_dir} ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
add_test(NAME PackageTarballInstall COMMAND ${PROJECT_SOURCE_DIR}/tests/package/tarball.sh ${kwt7_package_dir})
add_test(NAME PackagedPluginsLoad
    COMMAND ${PROJECT_SOURCE_DIR}/tests/package/hosted.sh ${kwt7_package_dir} $<TARGET_FILE:kwt7_host_tests>)

# The tarball through the update checker, from the signed list to the desktop.
add_executable(kwt7_package_tests tests/TestMain.cpp tests/package/UpdateFromPackageTests.cpp)
kwt7_use_shared_code(kwt7_package_tests PRIVATE)
target_link_libraries(kwt7_package_tests PRIVATE kwt7_update_signing GTest::gtest)
add_dependencies(kwt7_package_tests KwT7_VST3 KwT7_LV2 KwT7_Standalone kwt7 kwt7_update_key)
add_test(NAME PackageUpdateEndToEnd COMMAND kwt7_package_tests)
set_tests_properties(PackageUpdateEndToEnd PROPERTIES ENVIRONMENT KWT7_PACKAGE_DIR=${kwt7_package_dir}/out)

add_test(NAME PackageClean COMMAND sh -c "[ -n \"$KWT7_PACKAGE_KEEP\" ] || rm -rf \"$0\"" ${kwt7_package_dir})
set_tests_properties(PackageMake PROPERTIES FIXTURES_SETUP kwt7_package)
set_tests_properties(PackageDeb PackageTarballInstall PackagedPluginsLoad PackageUpdateEndToEnd
    PROPERTIES FIXTURES_REQUIRED kwt7_package)
set_tests_properties(PackageClean PROPERTIES FIXTURES_CLEANUP kwt7_package)
# Sanitizer builds leave the plug-in formats out, and these tests with them.
set_tests_properties(PackageMake PackageDeb PackageTarballInstall PackagedPluginsLoad PackageUpdateEndToEnd
    PackageClean PROPERTIES LABELS "package;bundle")

# The standalone app's real window, driven with the shared walk tool (keys, menus, screen fit).
add_test(NAME WindowWalk
    COMMAND ${PROJECT_SOURCE_DIR}/tests/window/WindowWalk.sh ${PROJECT_SOURCE_DIR}/../shared/tools/walk
        $<TARGET_FILE:KwT7_Standalone> ${CMAKE_BINARY_DIR}/window-walk)
set_tests_properties(WindowWalk PROPERTIES LABELS "bundle;window" SKIP_RETURN_CODE 77 TIMEOUT 300)
