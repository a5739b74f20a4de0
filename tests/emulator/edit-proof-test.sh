#!/bin/sh
# edit-proof-test.sh CLI ROMS SCRATCH: a short run of bench/edit-proof.py. Exit 77 when the
# emulator, the build tools or the test games are not here.
here=$(cd "$(dirname "$0")" && pwd)
cli=$1 roms=$2 scratch=$3
for tool in node python3 ca65 ld65 make; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed: skipped"
    exit 77
  fi
done
if [ ! -d "$here/node_modules/jsnes" ]; then
  echo "tests/emulator/node_modules is missing (scripts/install-deps.sh installs it): skipped"
  exit 77
fi
for g in nrom-template.nes snow.nes; do
  if [ ! -f "$roms/$g" ]; then
    echo "$roms/$g is missing: skipped"
    exit 77
  fi
done
# The judge sees a difference: two different games do not pass for each other.
node "$here/compare-screens.js" "$roms/nrom-template.nes" "$roms/snow.nes" --frames 100
if [ $? -ne 3 ]; then
  echo "FAIL: compare-screens.js took two different games for the same"
  exit 1
fi
# Three NOPs at three routine starts of a game whose export names every address those moves
# touch, and the control at the end of the last area: every screen identical.
rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
proof="$here/../../bench/edit-proof.py"
python3 "$proof" --cli "$cli" --roms "$roms" --work "$scratch" --points 3 --require \
  nrom-template.nes || exit 1
# The control alone in a game whose export still reads its tables by number: where nothing
# moves, nothing changes.
exec python3 "$proof" --cli "$cli" --roms "$roms" --work "$scratch" --points 0 --require snow.nes
