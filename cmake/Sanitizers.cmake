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

# The runtimes' options (halt on the first report, ASan's container checks
# off against the uninstrumented JUCE, ...) are compiled into each sanitizer
# executable rather than set through CTest, so that running one by hand
# behaves the same.
function(vexolund_add_sanitizer_suite folder core suffix)
    vexolund_add_test_suite(${folder} ${core} ${suffix})
    set(target "VexolundTests_${folder}${suffix}")
    if(TARGET ${target})
        target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests/threads/sanitizer/SanitizerOptions.cpp")
        target_compile_definitions(${target} PRIVATE
            VEXOLUND_TSAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tests/threads/tsan.supp")
    endif()
endfunction()

vexolund_add_sanitizer_suite(threads VexolundCoreTsan _tsan)

# AddressSanitizer + UndefinedBehaviorSanitizer.
vexolund_add_core_library(VexolundCoreAsan
    COMPILE_OPTIONS ${VEXOLUND_ASAN_FLAGS}
    LINK_OPTIONS -fsanitize=address,undefined)

set(VEXOLUND_ASAN_SUITES processor presets meters editor lookandfeel faults threads)
foreach(suite IN LISTS VEXOLUND_ASAN_SUITES)
    vexolund_add_sanitizer_suite(${suite} VexolundCoreAsan _asan)
endforeach()
