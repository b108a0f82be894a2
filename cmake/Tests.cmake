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
    tests/hw/UnitLayerTests.cpp)
target_link_libraries(kwt7_tests PRIVATE kwt7_shared kwt7_test_support GTest::gtest)

# Theme and face layout readers; their tests read the unit's data and typeface files from the
# source tree.
target_sources(kwt7_tests PRIVATE
    tests/hw/ThemeTests.cpp
    tests/hw/FaceLayoutTests.cpp
    tests/hw/ShippedFaceTests.cpp
    tests/hw/ReaderFuzzTests.cpp)
target_compile_definitions(kwt7_tests PRIVATE KWT7_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
gtest_discover_tests(kwt7_tests DISCOVERY_TIMEOUT 60)
