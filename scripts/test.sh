#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite twice: a plain build and a
# build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
jobs="$(nproc)"
# A compiler cache, where the machine has one, makes the second run of the suite quick.
if command -v ccache >/dev/null && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
echo "=== layout"
"$root/scripts/check-format.sh" || status=1
for kind in plain sanitize; do
  dir="$root/build-test-$kind"
  san=OFF; [ "$kind" = sanitize ] && san=ON
  echo "=== $kind build"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE=$san -DORVANE_WERROR=ON >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "=== $kind tests"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600 || status=1
done
exit $status
