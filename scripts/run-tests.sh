#!/usr/bin/env bash
# Runs every suite: native unit tests, front-end unit and browser tests, the
# desktop end-to-end tests in the real window under a private X server, and a
# short fuzzing pass. Exits non-zero on the first failing suite.
set -euo pipefail
BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

echo "== native unit tests"
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)"

echo "== front-end unit tests"
(cd web && npm test)

echo "== browser end-to-end tests"
(cd web && npm run e2e)

echo "== desktop end-to-end tests"
export PENRILL_BUILD="$ROOT/$BUILD"
# -noreset: by default the server resets whenever its last client leaves, and a
# window launched during that reset fails with "cannot open a display".
xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" node --test --test-concurrency=1 tests/desktop/

if [ -x native/documents/fuzz/run.sh ]; then
  echo "== fuzzing (short)"
  native/documents/fuzz/run.sh 10
fi
