#!/usr/bin/env bash
# Runs one libFuzzer target for CTest.
#
#   run-fuzzer.sh replay 0       FUZZER OUTPUT_DIR INPUT_DIR... -- LIBFUZZER_OPTION...
#   run-fuzzer.sh fuzz   SECONDS FUZZER OUTPUT_DIR INPUT_DIR... -- LIBFUZZER_OPTION...
#
# replay runs every file of the input folders once, whole: given -max_len,
# libFuzzer would cut each file to it, so the options for a replay must not
# hold one (a fuzz run's options do). fuzz copies them into a
# fresh working corpus under OUTPUT_DIR (libFuzzer adds what it finds to its
# corpus folder; the repository's folders stay untouched) and fuzzes for
# SECONDS. Either way a failing input is kept under OUTPUT_DIR and named.
set -uo pipefail

mode="$1"
seconds="$2"
fuzzer="$3"
output="$4"
shift 4

input_dirs=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  input_dirs+=("$1")
  shift
done
[ $# -gt 0 ] && shift
options=("$@")

mkdir -p "$output"
artifacts="$output/failures"
rm -rf "$artifacts"
mkdir -p "$artifacts"

inputs=()
for dir in "${input_dirs[@]}"; do
  [ -d "$dir" ] || continue
  while IFS= read -r -d '' file; do
    inputs+=("$file")
  done < <(find "$dir" -type f ! -name '.*' ! -name '*.md' -print0 | sort -z)
done

if [ ${#inputs[@]} -eq 0 ]; then
  echo "no inputs in ${input_dirs[*]}" >&2
  exit 1
fi

report_failure() {
  local found
  found="$(find "$artifacts" -type f | sort)"
  echo "FAILED: $(basename "$fuzzer") $mode (log: $log)"
  if [ -n "$found" ]; then
    echo "The input that failed is kept at:"
    echo "$found" | sed 's/^/  /'
    echo "Reproduce with: $fuzzer <that file>"
  fi
}

log="$output/$mode.log"

case "$mode" in
  replay)
    # One process per input, so that every failing input is named, not
    # just the first.
    : >"$log"
    failed=()
    for input in "${inputs[@]}"; do
      if ! timeout -s KILL 120 "$fuzzer" "${options[@]}" "$input" >>"$log" 2>&1; then
        failed+=("$input")
      fi
    done
    if [ ${#failed[@]} -ne 0 ]; then
      grep -E 'ERROR|SUMMARY|invariant broken|runtime error' "$log" | head -n 40
      echo "FAILED: $(basename "$fuzzer") on ${#failed[@]} of ${#inputs[@]} inputs (log: $log):"
      printf '  %s\n' "${failed[@]}"
      exit 1
    fi
    echo "replayed ${#inputs[@]} inputs, all clean"
    ;;

  fuzz)
    work="$output/corpus"
    rm -rf "$work"
    mkdir -p "$work"
    cp "${inputs[@]}" "$work/"

    # libFuzzer's own timeout handler allocates, and deadlocks when the
    # slow input was inside the allocator at that moment: give up on it then.
    timeout -s KILL $((seconds + 120)) \
      "$fuzzer" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$work" >"$log" 2>&1
    status=$?
    if [ $status -eq 137 ]; then
      echo "the fuzzer hung past its own -timeout (an input too slow, stuck in libFuzzer's timeout handler);"
      echo "the input is lost, but the working corpus holds its ancestors: rerun from $work"
    fi

    # libFuzzer's own summary: the last progress line and the run count.
    grep -E '^#[0-9]+.*(DONE|cov:)' "$log" | tail -n 1
    grep -E '^(Done [0-9]+ runs|stat::number_of_executed_units|stat::peak_rss_mb)' "$log"
    echo "working corpus: $(find "$work" -type f | wc -l) inputs in $work"

    if [ $status -ne 0 ]; then
      tail -n 80 "$log"
      report_failure
      exit 1
    fi
    ;;

  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
