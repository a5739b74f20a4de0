#!/usr/bin/env bash
# Installs what is missing, builds, and opens the program with the demo game.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_TESTS=OFF -DORVANE_WERROR=ON >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target nes-orvane nes-orvane-cli
exec "$root/build/app/nes-orvane" "$root/demo/demo.nes" "$@"
