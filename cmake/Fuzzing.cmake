# libFuzzer targets (tests/fuzz/<Name>Fuzzer.cpp), built in the nested clang
# build over the instrumented JUCE and core of cmake/ClangSanitizers.cmake.
#
# Each target gets two tests:
#   fuzz.<target>_replay  every seed (tests/fuzz/corpus/<target>) and every
#                         input that ever failed (tests/fuzz/regressions/<target>)
#                         run once;
#   fuzz.<target>         VEXOLUND_FUZZ_SECONDS of fuzzing from a copy of
#                         those, so the repository is never written.
# A crash, a report of a sanitizer, an input slower than 10 s or one that
# needs more than 1 GB fails the test and leaves the input under
# test-output/fuzz/<target>/. How to fuzz longer is in the README.

set(VEXOLUND_FUZZ_OPTIONS
    -max_len=4096 -timeout=10 -rss_limit_mb=1024
    "-dict=${PROJECT_SOURCE_DIR}/tests/fuzz/xml.dict")

function(vexolund_add_fuzzer target source)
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

    add_test(NAME "fuzz.${target}_replay"
             COMMAND bash "${runner}" replay 0 "$<TARGET_FILE:${exe}>" "${output}" "${corpus}" "${regressions}"
                     -- ${VEXOLUND_FUZZ_OPTIONS})
    set_tests_properties("fuzz.${target}_replay" PROPERTIES LABELS "fuzz" TIMEOUT 300 COST 10)

    add_test(NAME "fuzz.${target}"
             COMMAND bash "${runner}" fuzz ${VEXOLUND_FUZZ_SECONDS} "$<TARGET_FILE:${exe}>" "${output}"
                     "${corpus}" "${regressions}" -- ${VEXOLUND_FUZZ_OPTIONS})
    math(EXPR fuzz_timeout "${VEXOLUND_FUZZ_SECONDS} + 240")
    # Like the end-to-end scripts, started first (cmake/Tests.cmake).
    set_tests_properties("fuzz.${target}" PROPERTIES LABELS "fuzz" TIMEOUT ${fuzz_timeout} COST ${VEXOLUND_FUZZ_SECONDS})
endfunction()

file(GLOB VEXOLUND_FUZZER_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/fuzz/*Fuzzer.cpp")
foreach(source IN LISTS VEXOLUND_FUZZER_SOURCES)
    # HostStateFuzzer.cpp -> hostState
    get_filename_component(name "${source}" NAME_WE)
    string(REGEX REPLACE "Fuzzer$" "" name "${name}")
    string(SUBSTRING "${name}" 0 1 first)
    string(SUBSTRING "${name}" 1 -1 rest)
    string(TOLOWER "${first}" first)
    vexolund_add_fuzzer("${first}${rest}" "${source}")
endforeach()
