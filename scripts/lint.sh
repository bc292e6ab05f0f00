#!/usr/bin/env bash
# Runs clazy over src/, tests/ and fuzz/ with the compile commands of a configured build
# (normally build-test). Prints each finding once; exits 1 when there is any.
# Usage: scripts/lint.sh <build-dir> [jobs]
set -euo pipefail

build=$(cd "$1" && pwd)
jobs=${2:-4}
root=$(cd "$(dirname "$0")/.." && pwd)
out="$build/lint"

# Qt-specific ways to crash or to copy by accident that the compilers do not see.
checks=auto-unexpected-qstringbuilder,lambda-in-connect,returning-data-from-temporary
checks+=,temporary-iterator,writing-to-temporary,detaching-temporary,strict-iterators
checks+=,range-loop-detach,overridden-signal,non-pod-global-static

[ -f "$build/compile_commands.json" ] || { echo "lint: no $build/compile_commands.json" >&2; exit 2; }
mkdir -p "$out"

# The commands include moc's and uic's output; generate it without building the libraries
# the autogen targets otherwise wait for.
find "$build" -name AutogenInfo.json -path '*_autogen.dir/*' -print0 |
    xargs -0 -P "$jobs" -I{} cmake -E cmake_autogen {} "$(grep -m1 CMAKE_BUILD_TYPE:STRING "$build/CMakeCache.txt" | cut -d= -f2)" >/dev/null
# Headers of custom commands (qt5_wrap_ui): their own command only, not what they order after.
for header in $(ninja -C "$build" -t targets all | grep -E '^[^/][^:]*\.h: CUSTOM_COMMAND' | cut -d: -f1 | grep -v _autogen); do
    ninja -C "$build" -t commands -s "$header" | sh
done

# One command per source file of ours, without the GCC-only and sanitizer flags clang
# refuses or does not need.
jq --arg root "$root/" '
    map(select((.file | startswith($root + "src/")) or (.file | startswith($root + "tests/"))
               or (.file | startswith($root + "fuzz/"))))
    | unique_by(.file)
    | map(.command |= gsub(" -fno-gnu-unique| -fsanitize=[^ ]*| -fno-sanitize-recover=[^ ]*"; ""))
' "$build/compile_commands.json" >"$out/compile_commands.json"

resource=$(clang-14 -print-resource-dir 2>/dev/null || true)
extra=()
[ -n "$resource" ] && extra+=(--extra-arg="-resource-dir=$resource")
extra+=(--extra-arg=-Wno-unknown-warning-option)

jq -r '.[].file' "$out/compile_commands.json" |
    xargs -P "$jobs" -n 8 clazy-standalone -p "$out" --checks="$checks" "${extra[@]}" \
        --header-filter="^$root/(src|tests|fuzz)/" --ignore-dirs="^$build/" \
        >"$out/clazy.log" 2>&1 || status=$?

# A header's finding shows once per file including it.
grep -E 'warning: .*\[-Wclazy-|error:' "$out/clazy.log" | sed "s#^$root/##" | sort -u >"$out/findings.txt" || true
if [ -s "$out/findings.txt" ]; then
    cat "$out/findings.txt"
    echo "lint: $(wc -l <"$out/findings.txt") finding(s); full output in $out/clazy.log" >&2
    exit 1
fi
if [ "${status:-0}" -ne 0 ]; then
    echo "lint: clazy failed (status $status); see $out/clazy.log" >&2
    exit 1
fi
echo "lint: no findings"
