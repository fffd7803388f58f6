// Default options of the sanitizer runtimes, compiled into every sanitizer
// test executable so that a run from CTest, from a shell or under a
// debugger behaves the same. Options given in the environment still win.

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VEXOLUND_HAS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VEXOLUND_HAS_SANITIZER 1
#endif

#ifdef VEXOLUND_HAS_SANITIZER
#define VEXOLUND_SANITIZER_HOOK extern "C" __attribute__ ((visibility ("default"), used))

// Container-overflow checks stay on: JUCE is instrumented like our code and
// every instrumented file is built with libstdc++'s vector annotations.
VEXOLUND_SANITIZER_HOOK const char* __asan_default_options() { return "detect_leaks=1:abort_on_error=1"; }

// Without this UBSan prints and carries on; the build also passes
// -fno-sanitize-recover, this adds the stack to the report.
VEXOLUND_SANITIZER_HOOK const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

// The first race ends the run with a failure.
VEXOLUND_SANITIZER_HOOK const char* __tsan_default_options()
{
    return "halt_on_error=1:second_deadlock_stack=1:suppressions=" VEXOLUND_TSAN_SUPPRESSIONS;
}
#endif
