# Sanitizer variants of the unit tests, and the fuzzers
# (-DVEXOLUND_SANITIZER_TESTS=ON).
#
# ThreadSanitizer, built here with the project's compiler: only the thread
# stress suite (tests/threads), which runs processBlock against everything
# the editor and the wrapper do on the message thread. JUCE's lock-free fifo
# and its parameter atomics live in JUCE's own sources, so this variant gets
# its own TSan-instrumented JUCE.
#
# AddressSanitizer + UndefinedBehaviorSanitizer and the libFuzzer targets:
# a nested build of this same source tree with clang 14
# (cmake/ClangSanitizers.cmake, cmake/Fuzzing.cmake), because libFuzzer
# needs clang and one configure has one C++ compiler. Its one JUCE, built
# with ASan, UBSan and libFuzzer's coverage, serves the unit suites and the
# fuzzers alike. It is rebuilt (incrementally) with every build of this one,
# and its tests are part of this build's CTest run, under their own names
# (processor_asan., ..., fuzz.).
#
# Which suite runs where, and what it costs, is in docs/ci.md.

# Line tables are all a report's stack needs; full debug information of an
# instrumented JUCE costs minutes of build. -O1 is the level TSan is made for
# (a third less compile time than -O3, and clearer stacks); JUCE's own -O3
# follows the common options, so its modules are told again.
set(VEXOLUND_TSAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer -g1 -O1)

vexolund_add_juce_library(VexolundJuceTsan
    COMPILE_OPTIONS ${VEXOLUND_TSAN_FLAGS}
    MODULE_OPTIONS -O1
    OUTLYING_MODULE_OPTIONS -O0
    LINK_OPTIONS -fsanitize=thread)
vexolund_add_core_library(VexolundCoreTsan
    JUCE VexolundJuceTsan
    COMPILE_OPTIONS ${VEXOLUND_TSAN_FLAGS}
    LINK_OPTIONS -fsanitize=thread)

vexolund_add_sanitizer_suite(threads VexolundCoreTsan _tsan NO_PRECOMPILED_HEADER)

# The nested clang build.
include(ExternalProject)

find_program(VEXOLUND_CLANG_C NAMES clang-14 REQUIRED)
find_program(VEXOLUND_CLANG_CXX NAMES clang++-14 REQUIRED)

set(VEXOLUND_CLANG_BUILD_DIR "${PROJECT_BINARY_DIR}/clang-sanitizers")

ExternalProject_Add(VexolundClangSanitizers
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BINARY_DIR "${VEXOLUND_CLANG_BUILD_DIR}"
    PREFIX "${PROJECT_BINARY_DIR}/clang-sanitizers-steps"
    CMAKE_GENERATOR "${CMAKE_GENERATOR}"
    # -O1, the level ASan is made for: closer stack traces, and about an
    # eighth less compile time than JUCE's -O3. (Not "Release", whose flags
    # JUCE raises to -O3 behind ours.)
    CMAKE_ARGS
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG"
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG"
        -DCMAKE_C_COMPILER=${VEXOLUND_CLANG_C}
        -DCMAKE_CXX_COMPILER=${VEXOLUND_CLANG_CXX}
        -DVEXOLUND_CLANG_SANITIZER_BUILD=ON
        -DVEXOLUND_BUILD_TESTS=ON
        -DVEXOLUND_BUILD_BENCHMARKS=OFF
        -DVEXOLUND_FUZZ_SECONDS=${VEXOLUND_FUZZ_SECONDS}
    # The nested build tracks its own sources; always hand it the build.
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    # Stream its progress instead of holding minutes of output back.
    USES_TERMINAL_CONFIGURE ON
    USES_TERMINAL_BUILD ON)

# The nested build runs first and alone: Ninja cannot lend its job slots to
# a nested Ninja, so the two side by side would run twice the jobs asked
# for. It takes its job count from CMAKE_BUILD_PARALLEL_LEVEL when set
# (scripts/test.sh sets it), else Ninja's default.
foreach(target VexolundJuce VexolundJuceTsan VexolundBinaryData)
    add_dependencies(${target} VexolundClangSanitizers)
endforeach()

# CTest reads the nested build's tests through this file; until that build
# exists, one test that cannot run says so.
set(_vexolund_clang_tests_file "${PROJECT_BINARY_DIR}/clang-sanitizers-tests.cmake")
file(WRITE "${_vexolund_clang_tests_file}"
"if(EXISTS \"${VEXOLUND_CLANG_BUILD_DIR}/CTestTestfile.cmake\")
    subdirs(\"${VEXOLUND_CLANG_BUILD_DIR}\")
else()
    add_test(clang_sanitizers_NOT_BUILT clang_sanitizers_NOT_BUILT)
endif()
")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_vexolund_clang_tests_file}")
