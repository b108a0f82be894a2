add_executable(kwt7_demo tools/EngineDemo.cpp)
target_link_libraries(kwt7_demo PRIVATE kwt7_shared)
set_target_properties(kwt7_demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

add_executable(kwt7_kernel_design tools/KernelDesign.cpp)
target_link_libraries(kwt7_kernel_design PRIVATE greylag)
set_target_properties(kwt7_kernel_design PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# The maker's update list key tool; its signing code is shared with the tests.
add_library(kwt7_update_signing STATIC tools/UpdateSigning.cpp)
target_link_libraries(kwt7_update_signing PUBLIC kwt7_shared PRIVATE PkgConfig::KWT7_SODIUM)

add_executable(kwt7_update_key tools/UpdateKey.cpp)
target_link_libraries(kwt7_update_key PRIVATE kwt7_update_signing)
set_target_properties(kwt7_update_key PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
