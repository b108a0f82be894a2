# The LV2 plug-in: our own entry (client/lv2) around the shared code, in a bundle whose metadata
# kwt7_lv2_metadata writes from the processor itself after every build.
set(KWT7_LV2_BINARY "libKW-T7 Tube Bus Limiter.so")

add_library(KwT7_LV2 MODULE
    client/lv2/Lv2Entry.cpp
    client/lv2/Lv2Plugin.cpp
    client/lv2/Lv2RunLoop.cpp
    client/lv2/Lv2Ui.cpp)
# The shared code's settings, but Debian's LV2 headers rather than the copy JUCE carries.
target_link_libraries(KwT7_LV2 PRIVATE KwT7)
target_include_directories(KwT7_LV2 PRIVATE "$<FILTER:$<TARGET_PROPERTY:KwT7,INCLUDE_DIRECTORIES>,EXCLUDE,LV2_SDK>")
target_compile_definitions(KwT7_LV2 PRIVATE $<TARGET_PROPERTY:KwT7,COMPILE_DEFINITIONS>)
target_link_libraries(KwT7_LV2 PRIVATE PkgConfig::KWT7_LV2_HEADERS juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)
set_target_properties(KwT7_LV2 PROPERTIES
    PREFIX ""
    OUTPUT_NAME "libKW-T7 Tube Bus Limiter"
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/KwT7_artefacts/$<CONFIG>/LV2/KW-T7 Tube Bus Limiter.lv2"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
# Only the two entry points leave the bundle's library: a host may load other JUCE plug-ins too.
target_link_options(KwT7_LV2 PRIVATE "LINKER:--exclude-libs,ALL" "LINKER:--no-undefined")

add_executable(kwt7_lv2_metadata tools/Lv2Metadata.cpp)
kwt7_use_shared_code(kwt7_lv2_metadata PRIVATE)
set_target_properties(kwt7_lv2_metadata PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

foreach(target IN ITEMS KwT7_LV2 kwt7_lv2_metadata)
    target_compile_definitions(${target} PRIVATE
        KWT7_LV2_URI="${KWT7_LV2_URI}"
        KWT7_LV2_BINARY="${KWT7_LV2_BINARY}"
        KWT7_COMPANY_NAME="${KWT7_COMPANY_NAME}"
        KWT7_COMPANY_WEBSITE="${KWT7_COMPANY_WEBSITE}")
endforeach()

add_custom_command(TARGET KwT7_LV2 POST_BUILD
    COMMAND kwt7_lv2_metadata "$<TARGET_FILE_DIR:KwT7_LV2>"
    VERBATIM)
add_dependencies(KwT7_LV2 kwt7_lv2_metadata)
