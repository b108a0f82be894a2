# Embedded files in three groups: the unit's own files, the maker's brand files (typefaces), and
# the notices text. The art and brand images join with the faceplate.
juce_add_binary_data(TamberloData
    NAMESPACE TamberloData
    HEADER_NAME TamberloData.h
    SOURCES
        ${PROJECT_SOURCE_DIR}/units/tamberlo/data/controls.json
        ${PROJECT_SOURCE_DIR}/units/tamberlo/data/theme.json)

juce_add_binary_data(KeldHwBrand
    NAMESPACE KeldHwBrand
    HEADER_NAME KeldHwBrand.h
    SOURCES
        ${PROJECT_SOURCE_DIR}/resources/fonts/DMSans-Regular.ttf
        ${PROJECT_SOURCE_DIR}/resources/fonts/DMSans-Bold.ttf)

juce_add_binary_data(KeldNoticesData
    NAMESPACE KeldNoticesData
    HEADER_NAME KeldNoticesData.h
    SOURCES
        ${PROJECT_SOURCE_DIR}/resources/THIRD-PARTY-NOTICES.txt)
