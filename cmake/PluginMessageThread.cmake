# Until a host attaches its own run loop, JUCE's plug-in wrappers on Linux run a message thread of
# their own that never sleeps longer than a millisecond. Ours (client/hw/processor/HwPluginMessageThread.h)
# sleeps until there is something to dispatch. The VST3 wrapper includes JUCE's header by a
# relative path, so the wrappers are compiled from an overlay of the module in the build folder:
# links to Debian's files, with ours in place of that one header.
set(kwt7_client_module "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(kwt7_client_overlay "${CMAKE_BINARY_DIR}/juce_overlay")
set(kwt7_replaced_header "utility/juce_LinuxMessageThread.h")

# Ours keeps the classes and members of JUCE 7.0.5's header; any other needs comparing first.
file(SHA256 "${kwt7_client_module}/${kwt7_replaced_header}" kwt7_replaced_hash)
if(NOT kwt7_replaced_hash STREQUAL "d2f8ea0e9addee01da395adbdfc8a53a6489db3d456ee13735b1807a8c210874")
    message(FATAL_ERROR "${kwt7_client_module}/${kwt7_replaced_header} is not the one "
        "client/hw/processor/HwPluginMessageThread.h replaces; compare the two and update the hash here.")
endif()

file(REMOVE_RECURSE "${kwt7_client_overlay}")
file(GLOB_RECURSE kwt7_client_files LIST_DIRECTORIES FALSE RELATIVE "${kwt7_client_module}"
    "${kwt7_client_module}/*")
foreach(relative IN LISTS kwt7_client_files)
    set(original "${kwt7_client_module}/${relative}")
    if(relative STREQUAL kwt7_replaced_header)
        set(original "${PROJECT_SOURCE_DIR}/client/hw/processor/HwPluginMessageThread.h")
    endif()
    set(link "${kwt7_client_overlay}/juce_audio_plugin_client/${relative}")
    get_filename_component(folder "${link}" DIRECTORY)
    # Real folders: a relative include climbs out of the folder it was named through.
    file(MAKE_DIRECTORY "${folder}")
    file(CREATE_LINK "${original}" "${link}" SYMBOLIC)
endforeach()

# The wrapper sources the VST3 compiles, taken from the overlay; the overlay first on its include
# path for the wrappers that name the header by module path. (The LV2 entry includes ours directly.)
foreach(kind IN ITEMS VST3)
    get_target_property(sources juce_audio_plugin_client_${kind} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE "^${kwt7_client_module}/" "${kwt7_client_overlay}/juce_audio_plugin_client/")
    set_target_properties(juce_audio_plugin_client_${kind} PROPERTIES INTERFACE_SOURCES "${sources}")
    target_include_directories(KwT7_${kind} BEFORE PRIVATE "${kwt7_client_overlay}")
endforeach()

target_sources(KwT7 PRIVATE client/hw/processor/HwRunLoopWait.cpp)
