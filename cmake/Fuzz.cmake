# libFuzzer targets, built in the address,undefined sanitizer build and run with
# ./dev fuzz [target] [seconds]. Adding a target takes a source in tests/fuzz/ that defines
# LLVMFuzzerTestOneInput, a few seed files in tests/fuzz/corpus/<name>/, and one
# kwt7_add_fuzzer line at the end of this file.
option(KWT7_FUZZ "Build the libFuzzer targets (needs a clang sanitizer build)" OFF)
if(NOT KWT7_FUZZ)
    return()
endif()
if(NOT KWT7_SANITIZE MATCHES "address")
    message(FATAL_ERROR "KWT7_FUZZ needs KWT7_SANITIZE with address; ./dev fuzz sets both")
endif()

# The parsers live in the shared code, so it carries the coverage the fuzzer steers by. Programs
# without the fuzzer's runtime get the sanitizer runtime's empty coverage hooks.
target_compile_options(KwT7 PRIVATE -fsanitize=fuzzer-no-link)

add_custom_target(kwt7_fuzzers)
# The list of targets ./dev fuzz runs when it is given none.
set(KWT7_FUZZ_TARGETS "${CMAKE_BINARY_DIR}/fuzz/targets.txt")
file(WRITE "${KWT7_FUZZ_TARGETS}" "")

function(kwt7_add_fuzzer name)
    set(target kwt7_fuzz_${name})
    add_executable(${target} ${ARGN})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    kwt7_use_shared_code(${target} PRIVATE)
    target_compile_definitions(${target} PRIVATE KWT7_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz" OUTPUT_NAME ${name})
    add_dependencies(kwt7_fuzzers ${target})
    file(APPEND "${KWT7_FUZZ_TARGETS}" "${name}\n")
endfunction()

kwt7_add_fuzzer(face_layout tests/fuzz/FaceLayoutFuzz.cpp)
kwt7_add_fuzzer(theme tests/fuzz/ThemeFuzz.cpp)
kwt7_add_fuzzer(midi tests/fuzz/MidiFuzz.cpp)
kwt7_add_fuzzer(state tests/fuzz/StateFuzz.cpp)
kwt7_add_fuzzer(preset_file tests/fuzz/PresetFileFuzz.cpp)

# The payload reader sits behind the signature check, so this target compiles its own copy of the
# update list reader with the check skipped (KWT7_FUZZING); that copy stands in for the shared
# code's, whose object file the linker then never takes from the archive.
kwt7_add_fuzzer(update_list tests/fuzz/UpdateListFuzz.cpp client/update/UpdateManifest.cpp)
target_compile_definitions(kwt7_fuzz_update_list PRIVATE KWT7_FUZZING=1)
