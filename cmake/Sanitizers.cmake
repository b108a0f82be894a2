# Sanitizer builds, each in a build folder of its own: ./dev test --sanitize address,undefined
# or --sanitize thread. Everything is instrumented, JUCE included, since a race or overflow in
# framework code we call is ours to know about. Included before any target is defined.
set(KWT7_SANITIZE "" CACHE STRING "Sanitizers to build with (address,undefined or thread); empty for none")

if(KWT7_SANITIZE)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "Sanitizer and fuzzing builds use clang; ./dev selects it")
    endif()

    # Any finding fails the run; line tables make the reports readable at little cost.
    add_compile_options(-fsanitize=${KWT7_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer
                        -gline-tables-only)
    add_link_options(-fsanitize=${KWT7_SANITIZE})

    # The runtime options reach every test that ctest starts, so a plain ctest in this folder
    # behaves as ./dev does.
    set(KWT7_SANITIZER_ENV "${CMAKE_BINARY_DIR}/SanitizerEnvironment.cmake")
    file(WRITE "${KWT7_SANITIZER_ENV}"
        "set(ENV{ASAN_OPTIONS} \"detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1\")\n"
        "set(ENV{UBSAN_OPTIONS} \"print_stacktrace=1\")\n"
        "set(ENV{TSAN_OPTIONS} \"second_deadlock_stack=1:history_size=4:suppressions=${PROJECT_SOURCE_DIR}/tests/support/tsan.supp\")\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${KWT7_SANITIZER_ENV}")
endif()
