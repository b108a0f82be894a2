enable_testing()
include(GoogleTest)

# The engine's tests link the engine alone; everything else links the shared code.
add_library(kwt7_test_support STATIC tests/support/RealtimeGuard.cpp)
target_link_libraries(kwt7_test_support PUBLIC ${CMAKE_DL_LIBS})

add_executable(greylag_tests
    tests/engine/KernelTests.cpp
    tests/engine/EngineTests.cpp
    tests/engine/ParamsTests.cpp
    tests/engine/TanhTests.cpp
    tests/support/RealtimeGuardTests.cpp)
target_link_libraries(greylag_tests PRIVATE greylag kwt7_test_support GTest::gtest_main)
gtest_discover_tests(greylag_tests DISCOVERY_TIMEOUT 60)

add_executable(kwt7_tests
    tests/TestMain.cpp
    tests/hw/ProcessorTests.cpp
    tests/hw/UnitLayerTests.cpp
    tests/hw/ValueTextTests.cpp
    tests/tamberlo/PortTests.cpp
    tests/tamberlo/UnitTests.cpp)
target_link_libraries(kwt7_tests PRIVATE KwT7 kwt7_test_support GTest::gtest)
gtest_discover_tests(kwt7_tests DISCOVERY_TIMEOUT 60)
