# Skipping an end-to-end script. Sourced, not run.
#
# A script that cannot run here (a tool it needs is not installed) exits with
# SKIP_EXIT_CODE, which CTest is told about (SKIP_RETURN_CODE in
# cmake/Tests.cmake): the run then shows it as skipped rather than passed,
# and scripts/test.sh, whose install step provides every tool, fails on it.

SKIP_EXIT_CODE=77

# skip_test <reason>
skip_test() {
    echo "SKIP: $*"
    exit "$SKIP_EXIT_CODE"
}

# skip_unless_installed <command>...: skips when any of them is missing.
skip_unless_installed() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || skip_test "$tool is not installed"
    done
}
