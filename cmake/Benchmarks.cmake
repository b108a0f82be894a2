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
