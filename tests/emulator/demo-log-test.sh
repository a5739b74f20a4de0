#!/bin/sh
# demo-log-test.sh CLI GAME SCRATCH: exit 77 when the emulator cannot run here.
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v node >/dev/null 2>&1; then
  echo "Node.js is not installed: skipped"
  exit 77
fi
if [ ! -d "$here/node_modules/jsnes" ]; then
  echo "tests/emulator/node_modules is missing (scripts/install-deps.sh installs it): skipped"
  exit 77
fi
exec node "$here/check-demo-log.js" "$@"
