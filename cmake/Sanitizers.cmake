# Sanitizer variants of the unit tests (-DVEXOLUND_SANITIZER_TESTS=ON).
#
# ThreadSanitizer: only the thread stress suite (tests/threads), which runs
# processBlock against everything the editor and the wrapper do on the
# message thread. JUCE's lock-free fifo and its parameter atomics live in
# JUCE's own sources, so this variant gets its own TSan-instrumented JUCE.
#
# AddressSanitizer + UndefinedBehaviorSanitizer: the suites listed below,
# linked against the ordinary (uninstrumented) VexolundJuce, so JUCE is not
# compiled a third time. Any report fails the test: ASan aborts by itself,
# UBSan is told not to recover.
#
# Which suite runs where, and what it costs, is in docs/ci.md.

set(VEXOLUND_TSAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer -g)
set(VEXOLUND_ASAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)

# ThreadSanitizer.
vexolund_add_juce_library(VexolundJuceTsan
    COMPILE_OPTIONS ${VEXOLUND_TSAN_FLAGS}
    LINK_OPTIONS -fsanitize=thread)
vexolund_add_core_library(VexolundCoreTsan
    JUCE VexolundJuceTsan
    COMPILE_OPTIONS ${VEXOLUND_TSAN_FLAGS}
    LINK_OPTIONS -fsanitize=thread)

# halt_on_error: the first race ends the run with a non-zero status, so a
# race cannot hide behind a passing assertion.
vexolund_add_test_suite(threads VexolundCoreTsan _tsan
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_SOURCE_DIR}/tests/threads/tsan.supp")

# AddressSanitizer + UndefinedBehaviorSanitizer.
vexolund_add_core_library(VexolundCoreAsan
    COMPILE_OPTIONS ${VEXOLUND_ASAN_FLAGS}
    LINK_OPTIONS -fsanitize=address,undefined)

# The uninstrumented JUCE fills std::vector and friends without ASan's
# container annotations, which the instrumented side would misread as
# overflows; everything else ASan checks stays on.
set(VEXOLUND_ASAN_SUITES processor presets meters faults threads)
foreach(suite IN LISTS VEXOLUND_ASAN_SUITES)
    vexolund_add_test_suite(${suite} VexolundCoreAsan _asan
        "ASAN_OPTIONS=detect_container_overflow=0:detect_leaks=1:abort_on_error=1"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endforeach()
