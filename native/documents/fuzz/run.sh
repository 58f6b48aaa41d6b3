#!/bin/sh
# Builds the document fuzzers with clang and runs each for the given seconds.
# Usage: run.sh <seconds> [build-dir]   (PENRILL_SOURCE_DIR overrides the source tree)
set -eu
seconds=${1:-10}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=${PENRILL_SOURCE_DIR:-$(cd "$here/../../.." && pwd)}
build_dir=${2:-$(mktemp -d "${TMPDIR:-/tmp}/penrill-fuzz-XXXXXX")}
fuzzers="dispatch_args_fuzzer resolve_file_fuzzer"

# Instrument every library the fuzzers link, not only the fuzzer sources.
flags="-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer"
cmake -S "$source_dir" -B "$build_dir" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPENRILL_FUZZ=ON \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
targets=""
for f in $fuzzers; do targets="$targets documents_$f"; done
# shellcheck disable=SC2086
cmake --build "$build_dir" --parallel --target $targets >/dev/null

status=0
for f in $fuzzers; do
  binary=$(find "$build_dir" -type f -name "documents_$f" -perm -u+x | head -n 1)
  corpus="$build_dir/corpus/$f"
  mkdir -p "$corpus"
  echo "== $f for ${seconds}s"
  log="$build_dir/$f.log"
  if "$binary" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$build_dir/crash-$f-" "$corpus" >"$log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units)' "$log" || true
  else
    # Only a finding is worth the whole log.
    cat "$log"
    status=1
  fi
done
exit $status
