#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (default 60 s).
# New inputs go to build-fuzz/corpus/<target>; crashes are written to build-fuzz/crashes/.
# A crashing input, once fixed, belongs in fuzz/corpus/<target>/ so the test suite replays it.
#   scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
seconds="${1:-60}"; shift || true
dir="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVANE_BUILD_FUZZ=ON -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_GUI=OFF -DORVANE_WERROR=ON >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(cd "$root/fuzz" && ls fuzz_*.cpp | sed 's/\.cpp$//')
fi
cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}"
mkdir -p "$dir/crashes"
status=0
for t in "${targets[@]}"; do
  seeds="$root/fuzz/corpus/${t#fuzz_}"
  work="$dir/corpus/${t#fuzz_}"
  mkdir -p "$work"
  echo "=== $t for ${seconds}s"
  "$dir/fuzz/$t" -max_total_time="$seconds" -max_len=300000 -timeout=10 \
    -artifact_prefix="$dir/crashes/$t-" "$work" "$seeds" 2>&1 | tail -n 3 || status=1
done
exit $status
