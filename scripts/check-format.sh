#!/usr/bin/env bash
# Checks that every C++ file of the tree is laid out as .clang-format says; --fix rewrites them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "Layout differs from .clang-format; run scripts/check-format.sh --fix" >&2
  exit 1
fi
