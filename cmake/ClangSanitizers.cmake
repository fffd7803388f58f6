# The nested clang build's AddressSanitizer + UndefinedBehaviorSanitizer
# variant (see cmake/Sanitizers.cmake for why it is nested).
#
# JUCE is instrumented like our own code: an overflow read inside JUCE's XML
# parser or a misuse of one of its containers is invisible to ASan otherwise.
# The same JUCE and core serve the fuzzers (cmake/Fuzzing.cmake), so both
# also carry libFuzzer's coverage instrumentation (-fsanitize=fuzzer-no-link);
# in the unit suites, which link no libFuzzer, the ASan runtime answers those
# coverage calls. _GLIBCXX_SANITIZE_VECTOR lets ASan see accesses between a
# std::vector's size and its capacity, which libstdc++ annotates only when
# asked. Any report fails the test: ASan aborts by itself, UBSan is told not
# to recover.

set(VEXOLUND_ASAN_FLAGS
    -fsanitize=address,undefined
    -fsanitize=fuzzer-no-link
    -fno-sanitize-recover=all
    -fno-omit-frame-pointer
    -gline-tables-only
    -D_GLIBCXX_SANITIZE_VECTOR=1)

vexolund_add_juce_library(VexolundJuceAsan
    COMPILE_OPTIONS ${VEXOLUND_ASAN_FLAGS}
    OUTLYING_MODULE_OPTIONS -O0
    LINK_OPTIONS -fsanitize=address,undefined)
vexolund_add_core_library(VexolundCoreAsan
    JUCE VexolundJuceAsan
    LINK_OPTIONS -fsanitize=address,undefined)

set(VEXOLUND_ASAN_SUITES processor presets meters editor lookandfeel faults threads)
foreach(suite IN LISTS VEXOLUND_ASAN_SUITES)
    vexolund_add_sanitizer_suite(${suite} VexolundCoreAsan _asan)
endforeach()
