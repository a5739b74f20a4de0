#!/usr/bin/env bash
# Installs the Debian packages the project needs; does nothing when they are all present.
set -euo pipefail
packages=(cmake ninja-build g++ clang libclang-rt-14-dev qt6-base-dev libgl1-mesa-dev
          libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev xvfb xauth
          libpng-dev libtomlplusplus-dev imagemagick cc65 clang-format lintian)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The emulator that records code/data logs for the coverage bench and its test: jsnes, at the
# version the lock file pins. Only when Node.js is present and the packages are not yet installed.
emulator_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/emulator"
if command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 &&
   [ ! -d "$emulator_dir/node_modules" ]; then
  echo "Installing the emulator packages in $emulator_dir"
  (cd "$emulator_dir" && npm ci --no-audit --no-fund)
fi
