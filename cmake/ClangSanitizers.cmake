# The nested clang build's AddressSanitizer + UndefinedBehaviorSanitizer
# variant (see cmake/Sanitizers.cmake for why it is nested).
#
# JUCE is instrumented like our own code: an overflow read inside JUCE's XML
# parser or a misuse of one of its containers is invisible to ASan otherwise.
# _GLIBCXX_SANITIZE_VECTOR lets ASan see accesses between a std::vector's
# size and its capacity, which libstdc++ annotates only when asked. Any
# report fails the test: ASan aborts by itself, UBSan is told not to recover.
#
# The same JUCE and core serve the fuzzers (cmake/Fuzzing.cmake). libFuzzer's
# coverage instrumentation (-fsanitize=fuzzer-no-link) goes only where a
# fuzzer's input travels: JUCE's inner modules (strings, XML, value trees,
# parameters) and our processor/, documents/ and presets/ sources. Drawing,
# windows, devices, the editor and the tests stay without it: there it would only
# cost compile time (it doubles that of juce_gui_basics) and slow the unit
# suites, where the ASan runtime answers every comparison's coverage call.

set(VEXOLUND_ASAN_FLAGS
    -fsanitize=address,undefined
    -fno-sanitize-recover=all
    -fno-omit-frame-pointer
    -gline-tables-only
    -D_GLIBCXX_SANITIZE_VECTOR=1)
set(VEXOLUND_FUZZ_COVERAGE_FLAGS -fsanitize=fuzzer-no-link)

vexolund_add_juce_library(VexolundJuceAsan
    COMPILE_OPTIONS ${VEXOLUND_ASAN_FLAGS}
    MODULE_OPTIONS ${VEXOLUND_FUZZ_COVERAGE_FLAGS}
    OUTLYING_MODULE_OPTIONS -O0 -fno-sanitize=fuzzer-no-link
    LINK_OPTIONS -fsanitize=address,undefined)
vexolund_add_core_library(VexolundCoreAsan
    JUCE VexolundJuceAsan
    LINK_OPTIONS -fsanitize=address,undefined)

# This build compiles the core's sources for VexolundCoreAsan alone.
file(GLOB _vexolund_fuzzed_sources CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/processor/*.cpp"
    "${PROJECT_SOURCE_DIR}/documents/*.cpp"
    "${PROJECT_SOURCE_DIR}/presets/*.cpp")
set_property(SOURCE ${_vexolund_fuzzed_sources} APPEND PROPERTY COMPILE_OPTIONS ${VEXOLUND_FUZZ_COVERAGE_FLAGS})

set(VEXOLUND_ASAN_SUITES processor presets meters editor lookandfeel faults threads app)
foreach(suite IN LISTS VEXOLUND_ASAN_SUITES)
    vexolund_add_sanitizer_suite(${suite} VexolundCoreAsan _asan)
endforeach()
