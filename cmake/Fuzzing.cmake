# libFuzzer targets (tests/fuzz/<Name>Fuzzer.cpp), built in the nested clang
# build over the instrumented JUCE and core of cmake/ClangSanitizers.cmake.
#
# Each target gets three tests:
#   fuzz.<target>_limit_inputs  writes the documents at the limits
#                         (tests/support/LimitDocuments.h) as the target's
#                         inputs into the build folder: too large to keep in
#                         the repository, they are regression inputs made
#                         afresh by each run;
#   fuzz.<target>_replay  every seed (tests/fuzz/corpus/<target>), every
#                         input that ever failed (tests/fuzz/regressions/<target>)
#                         and every limit input, run once and whole;
#   fuzz.<target>         VEXOLUND_FUZZ_SECONDS of fuzzing from a copy of
#                         those, with inputs up to the target's MAX_LEN, so the
#                         repository is never written.
# A crash, a report of a sanitizer, an input slower than 10 s or one that
# needs more than 1 GB fails the test and leaves the input under
# test-output/fuzz/<target>/. How to fuzz longer is in the README.

# No -max_len here: libFuzzer cuts every input file it replays to -max_len,
# so only fuzzing gets it, each target its own.
set(VEXOLUND_FUZZ_OPTIONS
    -timeout=10 -rss_limit_mb=1024
    "-dict=${PROJECT_SOURCE_DIR}/tests/fuzz/xml.dict")

# The longest input each target makes while fuzzing: a little over the byte
# limit of the documents it reads (64 KiB, vexolund::stateDocumentLimits),
# so that the refusal of longer ones is fuzzed too. A host state adds 9 bytes
# of wrapper.
set(VEXOLUND_FUZZ_MAX_LEN_hostState 66560)
set(VEXOLUND_FUZZ_MAX_LEN_presetFile 66560)
# The settings file's own limit (vexolund::settingsDocumentLimits) is about
# 143 KiB, most of it room for the largest host state.
set(VEXOLUND_FUZZ_MAX_LEN_settingsFile 147456)

function(vexolund_add_fuzzer target source)
    cmake_parse_arguments(ARG "" "MAX_LEN" "" ${ARGN})
    if(NOT ARG_MAX_LEN)
        message(FATAL_ERROR "fuzzer ${target}: MAX_LEN, the longest input to make, is missing")
    endif()

    set(exe "VexolundFuzz_${target}")
    add_executable(${exe} "${source}" "${PROJECT_SOURCE_DIR}/tests/threads/sanitizer/SanitizerOptions.cpp")
    target_compile_options(${exe} PRIVATE ${VEXOLUND_WARNING_FLAGS})
    target_compile_definitions(${exe} PRIVATE
        VEXOLUND_TSAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tests/threads/tsan.supp")
    target_link_libraries(${exe} PRIVATE VexolundCoreAsan VexolundTestSupport)
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/fuzz")

    set(runner "${PROJECT_SOURCE_DIR}/tests/fuzz/run-fuzzer.sh")
    set(corpus "${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${target}")
    set(regressions "${PROJECT_SOURCE_DIR}/tests/fuzz/regressions/${target}")
    set(output "${PROJECT_BINARY_DIR}/test-output/fuzz/${target}")

    set(limit_inputs "${PROJECT_BINARY_DIR}/fuzz-inputs/${target}")

    add_test(NAME "fuzz.${target}_limit_inputs"
             COMMAND ${CMAKE_COMMAND} -E env "VEXOLUND_FUZZ_WRITE_LIMIT_INPUTS=${limit_inputs}" "$<TARGET_FILE:${exe}>")
    set_tests_properties("fuzz.${target}_limit_inputs" PROPERTIES
        LABELS "fuzz" TIMEOUT 120 FIXTURES_SETUP "fuzz_${target}_limit_inputs")

    add_test(NAME "fuzz.${target}_replay"
             COMMAND bash "${runner}" replay 0 "$<TARGET_FILE:${exe}>" "${output}" "${corpus}" "${regressions}"
                     "${limit_inputs}" -- ${VEXOLUND_FUZZ_OPTIONS})
    set_tests_properties("fuzz.${target}_replay" PROPERTIES
        LABELS "fuzz" TIMEOUT 300 COST 10 FIXTURES_REQUIRED "fuzz_${target}_limit_inputs")

    add_test(NAME "fuzz.${target}"
             COMMAND bash "${runner}" fuzz ${VEXOLUND_FUZZ_SECONDS} "$<TARGET_FILE:${exe}>" "${output}"
                     "${corpus}" "${regressions}" "${limit_inputs}"
                     -- ${VEXOLUND_FUZZ_OPTIONS} -max_len=${ARG_MAX_LEN})
    math(EXPR fuzz_timeout "${VEXOLUND_FUZZ_SECONDS} + 240")
    # Like the end-to-end scripts, started first (cmake/Tests.cmake).
    set_tests_properties("fuzz.${target}" PROPERTIES
        LABELS "fuzz" TIMEOUT ${fuzz_timeout} COST ${VEXOLUND_FUZZ_SECONDS}
        FIXTURES_REQUIRED "fuzz_${target}_limit_inputs")
endfunction()

file(GLOB VEXOLUND_FUZZER_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/fuzz/*Fuzzer.cpp")
foreach(source IN LISTS VEXOLUND_FUZZER_SOURCES)
    # HostStateFuzzer.cpp -> hostState
    get_filename_component(name "${source}" NAME_WE)
    string(REGEX REPLACE "Fuzzer$" "" name "${name}")
    string(SUBSTRING "${name}" 0 1 first)
    string(SUBSTRING "${name}" 1 -1 rest)
    string(TOLOWER "${first}" first)
    vexolund_add_fuzzer("${first}${rest}" "${source}" MAX_LEN "${VEXOLUND_FUZZ_MAX_LEN_${first}${rest}}")
endforeach()
