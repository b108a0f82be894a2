# The plug-in. Its shared-code target, KwT7, is where JUCE and every framework and unit source are
# compiled, once; the plug-in formats, the command-line renderer and the tests all link it.
set(KWT7_LV2_URI "https://kelderwick.com/plugins/kw-t7")
set(KWT7_COMPANY_NAME "Kelderwick")
set(KWT7_COMPANY_WEBSITE "https://kelderwick.com")

juce_add_plugin(KwT7
    PRODUCT_NAME "KW-T7 Tube Bus Limiter"
    COMPANY_NAME "${KWT7_COMPANY_NAME}"
    COMPANY_WEBSITE "${KWT7_COMPANY_WEBSITE}"
    BUNDLE_ID com.kelderwick.kwt7
    VERSION ${PROJECT_VERSION}
    PLUGIN_MANUFACTURER_CODE Kldw
    PLUGIN_CODE Kt7b
    # The LV2 has an entry of its own (cmake/Lv2.cmake).
    FORMATS VST3 Standalone
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx Dynamics
    NEEDS_CURL TRUE
    NEEDS_WEB_BROWSER FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

# The wrappers' message thread on Linux: ours, in place of JUCE's.
include(cmake/PluginMessageThread.cmake)

# The framework, a folder per layer; none includes a folder listed after it (checked here).
include(cmake/HwLayers.cmake)
# core: unit records, value text, the guarded JSON and XML readers.
target_sources(KwT7 PRIVATE
    client/hw/core/HwJson.cpp
    client/hw/core/HwValueText.cpp
    client/hw/core/HwXml.cpp)

# processor: the processor and its services (probes measure the unit off-line on private ports).
target_sources(KwT7 PRIVATE
    client/hw/processor/HwParameterLayout.cpp
    client/hw/processor/HwMidiLearn.cpp
    client/hw/processor/HwPresetFile.cpp
    client/hw/processor/HwProcessor.cpp
    client/hw/processor/HwProcessorPrograms.cpp
    client/hw/processor/HwProcessorState.cpp
    client/hw/processor/HwProbe.cpp
    client/hw/processor/HwTaps.cpp
    client/hw/processor/HwUndo.cpp
    client/hw/processor/HwUnitLayer.cpp)

# theme, face, displays and editor: the window, bottom to top.
target_sources(KwT7 PRIVATE
    client/hw/theme/HwTheme.cpp
    client/hw/theme/HwLookAndFeel.cpp
    client/hw/face/HwFaceLayout.cpp
    client/hw/face/HwFaceLayoutArtPass.cpp
    client/hw/face/HwFaceLayoutRead.cpp
    client/hw/face/HwFaceControl.cpp
    client/hw/face/HwFaceControlPaint.cpp
    client/paint/PaintLayerCache.cpp
    client/paint/PaintKeptText.cpp
    client/hw/face/HwFaceplate.cpp
    client/hw/face/HwFaceBadges.cpp
    client/hw/displays/HwDisplays.cpp
    client/hw/displays/HwLevelDisplays.cpp
    client/hw/displays/HwSignalDisplays.cpp
    client/hw/displays/HwResponseDisplays.cpp
    client/hw/displays/HwDisplayUnit.cpp
    client/hw/displays/HwTransferReading.cpp
    client/hw/editor/HwMenuBar.cpp
    client/hw/editor/HwEditor.cpp
    client/hw/editor/HwEditorCommands.cpp
    client/hw/editor/HwDesktopOpener.cpp
    client/notices/NoticesOverlay.cpp)

# The unit.
target_sources(KwT7 PRIVATE
    units/tamberlo/TamberloPort.cpp
    units/tamberlo/TamberloUnit.cpp
    units/tamberlo/TamberloUnitTable.cpp)

# The signed update list: format, signature verification and the update verdict.
target_sources(KwT7 PRIVATE
    client/update/UpdateManifest.cpp
    client/update/UpdateSignature.cpp
    client/update/UpdateUrl.cpp
    client/update/UpdateVerdict.cpp
    client/update/UpdateVersion.cpp
    client/update/UpdateConnection.cpp
    client/update/UpdateChecker.cpp
    client/update/UpdateCard.cpp)

target_include_directories(KwT7 PUBLIC ${PROJECT_SOURCE_DIR})

# Every JUCE setting in one place.
target_compile_definitions(KwT7 PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    # Lets the tests pump the message loop; the product itself opens no modal loops.
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_JACK=0)

target_link_libraries(KwT7
    PRIVATE
        TamberloData
        KeldHwBrand
        KeldNoticesData
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_cryptography
        PkgConfig::KWT7_SODIUM
    PUBLIC
        greylag
        PkgConfig::KWT7_SYSTEM_LIBS
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# JUCE's modules are interface libraries linked privately so their sources are built here only;
# a tool or test that links KwT7 also needs the modules' include paths and settings. (Not as
# usage requirements of KwT7: the plug-in format targets link it and set their own.)
function(kwt7_use_shared_code target scope)
    target_link_libraries(${target} ${scope} KwT7)
    target_include_directories(${target} ${scope} $<TARGET_PROPERTY:KwT7,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} ${scope} $<TARGET_PROPERTY:KwT7,COMPILE_DEFINITIONS>)
endfunction()
