#!/usr/bin/env bash
# Runs every fuzz program of a fuzz build for the given seconds, FUZZ_JOBS at a time (default
# half the processors), each from its seed corpus in fuzz/corpus/<name> (copied, so the
# tree keeps only the seeds).
# Crashes go to <build>/crashes/<name>/ and are listed at the end with their input; the
# exit status is 1 when there was any.
set -uo pipefail

build=${1:-build-fuzz}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
export QT_QPA_PLATFORM=offscreen
# The targets log every damaged input they meet; at thousands of inputs a second that is noise.
export QT_LOGGING_RULES=${QT_LOGGING_RULES:-*=false}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

shopt -s nullglob
programs=()
for candidate in "$build"/fuzz/fuzz_*; do
    [ -f "$candidate" ] && [ -x "$candidate" ] && programs+=("$candidate")
done
if [ ${#programs[@]} -eq 0 ]; then
    echo "no fuzz programs in $build/fuzz: build them with make fuzz" >&2
    exit 2
fi

jobs=${FUZZ_JOBS:-$(( ($(nproc) + 1) / 2 ))}
[ "$jobs" -ge 1 ] 2>/dev/null || jobs=1

# One program's run; its summary line when it ends.
fuzz_one() {
    local program=$1 name=${1##*/fuzz_}
    local corpus="$build/corpus/$name" crashes="$build/crashes/$name"
    mkdir -p "$corpus" "$crashes"
    cp -n "$root/fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null
    "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$crashes/" "$corpus" > "$build/fuzz-$name.log" 2>&1
    echo "== $name: $(grep -aE '^stat::number_of_executed_units' "$build/fuzz-$name.log" | awk '{print $2}') executions in $seconds s"
}

echo "${#programs[@]} programs, $seconds s each, $jobs at a time"
crashed=0
running=0
for program in "${programs[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
    fuzz_one "$program" &
    running=$((running + 1))
done
wait

for program in "${programs[@]}"; do
    name=${program##*/fuzz_}
    for input in "$build/crashes/$name"/*; do
        crashed=1
        echo "CRASH $name: $input ($(stat -c %s "$input") bytes)"
        head -c 256 "$input" | od -c | head -8
        echo "   replay: $program $input; keep it as fuzz/regressions/$name/<name> once mended"
    done
done
exit $crashed
