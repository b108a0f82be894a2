# client/hw's folders are layers, listed bottom to top; a file may include its own folder and the
# ones below it, and client/update only the core. Checked at configure time, so an upward include
# stops the build before it compiles.
set(kwt7_hw_layers core processor theme face displays editor)

function(kwt7_check_includes file allowed_layers)
    file(STRINGS "${file}" includes REGEX "^#include <client/hw/[a-z]+/")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^#include <client/hw/([a-z]+)/.*" "\\1" layer "${line}")
        if(NOT layer IN_LIST allowed_layers)
            file(RELATIVE_PATH shown "${PROJECT_SOURCE_DIR}" "${file}")
            message(FATAL_ERROR "${shown} includes client/hw/${layer}, a layer above its own.")
        endif()
    endforeach()
endfunction()

set(kwt7_allowed "")
foreach(layer IN LISTS kwt7_hw_layers)
    list(APPEND kwt7_allowed ${layer})
    file(GLOB kwt7_layer_files "${PROJECT_SOURCE_DIR}/client/hw/${layer}/*")
    foreach(file IN LISTS kwt7_layer_files)
        kwt7_check_includes("${file}" "${kwt7_allowed}")
    endforeach()
endforeach()

file(GLOB kwt7_update_files "${PROJECT_SOURCE_DIR}/client/update/*")
foreach(file IN LISTS kwt7_update_files)
    kwt7_check_includes("${file}" core)
endforeach()
