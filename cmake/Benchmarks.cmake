# Run with ./dev bench; never part of the tests.
add_executable(kwt7_bench bench/BenchMain.cpp bench/EngineBench.cpp bench/ProcessorBench.cpp)
kwt7_use_shared_code(kwt7_bench PRIVATE)
target_link_libraries(kwt7_bench PRIVATE benchmark::benchmark)
set_target_properties(kwt7_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# The probes' measurements of the limiter, through the plug-in's shared code.
target_sources(kwt7_bench PRIVATE bench/ProbeBench.cpp)

# The editor's paint and tick on the message thread.
target_sources(kwt7_bench PRIVATE bench/EditorBench.cpp)

# The signal and response displays: a tick's analysis and a paint.
target_sources(kwt7_bench PRIVATE bench/DisplayBench.cpp)

# The built bundles as hosts run them: the LV2 through lilv, the VST3 through JUCE's own VST3
# hosting (compiled here, apart from the plug-in's code), beside the engine alone on the same
# material.
add_executable(kwt7_hosted_bench bench/BenchMain.cpp bench/HostedBench.cpp)
kwt7_use_bundle_hosts(kwt7_hosted_bench)
target_link_libraries(kwt7_hosted_bench PRIVATE greylag benchmark::benchmark)
set_target_properties(kwt7_hosted_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# The open editor's CPU in a real window with audio running (bench/window/editor-load).
add_executable(kwt7_editor_load bench/window/EditorLoad.cpp)
kwt7_use_shared_code(kwt7_editor_load PRIVATE)
set_target_properties(kwt7_editor_load PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
