add_executable(kwt7_demo tools/EngineDemo.cpp)
target_link_libraries(kwt7_demo PRIVATE kwt7_shared)
set_target_properties(kwt7_demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

add_executable(kwt7_kernel_design tools/KernelDesign.cpp)
target_link_libraries(kwt7_kernel_design PRIVATE greylag)
set_target_properties(kwt7_kernel_design PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
