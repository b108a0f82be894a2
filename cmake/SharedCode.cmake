# The plug-in's shared code: JUCE and every framework and unit source are compiled once into
# this library, which the plug-in formats, the command-line tools and the tests all link.
add_library(kwt7_shared STATIC)

target_sources(kwt7_shared PRIVATE
    client/hw/HwUnitLayer.cpp
    units/tamberlo/TamberloUnitTable.cpp)

# Editor theme and face layout file reader.
target_sources(kwt7_shared PRIVATE
    client/hw/HwJson.cpp
    client/hw/HwTheme.cpp
    client/hw/HwFaceLayout.cpp
    client/hw/HwFaceLayoutArtPass.cpp
    client/hw/HwFaceLayoutRead.cpp)

target_include_directories(kwt7_shared PUBLIC ${PROJECT_SOURCE_DIR})

target_compile_definitions(kwt7_shared PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_STANDALONE_APPLICATION=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

target_link_libraries(kwt7_shared
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_cryptography
    PUBLIC
        greylag
        PkgConfig::KWT7_SYSTEM_LIBS
        juce::juce_recommended_config_flags)

# JUCE's modules are interface libraries linked privately so their sources are built here
# only; consumers still need the modules' include paths and settings.
target_include_directories(kwt7_shared INTERFACE
    $<TARGET_PROPERTY:kwt7_shared,INCLUDE_DIRECTORIES>)
target_compile_definitions(kwt7_shared INTERFACE
    $<TARGET_PROPERTY:kwt7_shared,COMPILE_DEFINITIONS>)
