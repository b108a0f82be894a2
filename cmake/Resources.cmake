# Embedded files in three groups: the unit's own files (face layout, art, theme), the maker's
# brand files (images and typefaces), and the notices text. The images are drawn by
# tools/FaceArt*.cpp (./dev art).

# JUCE's binary data step depends on the list of file names only; here it also depends on the
# files, so that a redrawn image or an edited layout is embedded again by the next build.
function(kwt7_add_binary_data target)
    cmake_parse_arguments(ARG "" "NAMESPACE;HEADER_NAME" "SOURCES" ${ARGN})
    juce_add_binary_data(${target} NAMESPACE ${ARG_NAMESPACE} HEADER_NAME ${ARG_HEADER_NAME} SOURCES ${ARG_SOURCES})
    add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_${target}/JuceLibraryCode/BinaryData1.cpp"
        APPEND DEPENDS ${ARG_SOURCES})
endfunction()

kwt7_add_binary_data(TamberloData
    NAMESPACE TamberloData
    HEADER_NAME TamberloData.h
    SOURCES
        ${PROJECT_SOURCE_DIR}/units/tamberlo/data/controls.json
        ${PROJECT_SOURCE_DIR}/units/tamberlo/data/art_bg.png
        ${PROJECT_SOURCE_DIR}/units/tamberlo/data/knob.png
        ${PROJECT_SOURCE_DIR}/units/tamberlo/data/meter_vu.png
        ${PROJECT_SOURCE_DIR}/units/tamberlo/data/pilot.png
        ${PROJECT_SOURCE_DIR}/units/tamberlo/data/power.png
        ${PROJECT_SOURCE_DIR}/units/tamberlo/data/time_constant.png
        ${PROJECT_SOURCE_DIR}/units/tamberlo/data/zero_knob.png
        ${PROJECT_SOURCE_DIR}/units/tamberlo/data/theme.json)

kwt7_add_binary_data(KeldHwBrand
    NAMESPACE KeldHwBrand
    HEADER_NAME KeldHwBrand.h
    SOURCES
        ${PROJECT_SOURCE_DIR}/resources/brand/kelderwick-wordmark-white.png
        ${PROJECT_SOURCE_DIR}/resources/brand/kelderwick-wordmark-black.png
        ${PROJECT_SOURCE_DIR}/resources/brand/kelderwick-mark.png
        ${PROJECT_SOURCE_DIR}/resources/fonts/DMSans-Regular.ttf
        ${PROJECT_SOURCE_DIR}/resources/fonts/DMSans-Bold.ttf)

kwt7_add_binary_data(KeldNoticesData
    NAMESPACE KeldNoticesData
    HEADER_NAME KeldNoticesData.h
    SOURCES
        ${PROJECT_SOURCE_DIR}/resources/THIRD-PARTY-NOTICES.txt)
