# Run with ./dev bench; never part of the tests.
add_executable(kwt7_bench bench/BenchMain.cpp bench/EngineBench.cpp bench/ProcessorBench.cpp)
kwt7_use_shared_code(kwt7_bench PRIVATE)
target_link_libraries(kwt7_bench PRIVATE benchmark::benchmark)
set_target_properties(kwt7_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# The probes' measurements of the limiter, through the plug-in's shared code.
target_sources(kwt7_bench PRIVATE bench/ProbeBench.cpp)

# The editor's paint and tick on the message thread.
target_sources(kwt7_bench PRIVATE bench/EditorBench.cpp)

# The built bundles as hosts run them: the LV2 through lilv, the VST3 through JUCE's own VST3
# hosting (compiled here, apart from the plug-in's code), beside the engine alone on the same
# material.
pkg_check_modules(KWT7_LILV REQUIRED IMPORTED_TARGET lilv-0)
add_executable(kwt7_hosted_bench bench/HostedBench.cpp)
target_link_libraries(kwt7_hosted_bench PRIVATE
    greylag
    PkgConfig::KWT7_LILV
    benchmark::benchmark
    juce::juce_audio_processors
    PkgConfig::KWT7_SYSTEM_LIBS
    juce::juce_recommended_config_flags)
target_compile_definitions(kwt7_hosted_bench PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_STANDALONE_APPLICATION=1
    KWT7_LV2_URI="${KWT7_LV2_URI}"
    KWT7_LV2_BUNDLE_PARENT="$<TARGET_GENEX_EVAL:KwT7_LV2,$<TARGET_PROPERTY:KwT7_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>/.."
    KWT7_VST3_BUNDLE="$<TARGET_GENEX_EVAL:KwT7_VST3,$<TARGET_PROPERTY:KwT7_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
add_dependencies(kwt7_hosted_bench KwT7_LV2 KwT7_VST3)
set_target_properties(kwt7_hosted_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
