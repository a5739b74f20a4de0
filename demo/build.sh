#!/bin/sh
# Rebuilds demo/demo.nes from demo.s, demo.cfg and the picture drawn by chr.py.
# Needs python3 and ca65/ld65 (Debian package cc65).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/chr.py" "$work/demo.chr"
ca65 --bin-include-dir "$work" -o "$work/demo.o" "$here/demo.s"
ld65 -C "$here/demo.cfg" -o "$work/demo.nes" "$work/demo.o"
mv "$work/demo.nes" "$here/demo.nes"
echo "wrote $here/demo.nes"
