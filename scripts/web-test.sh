#!/bin/sh
# The browser edition's tests in a real browser: builds the site (scripts/web.sh), installs the
# tests' browser driver from npm exactly as tests/web/package-lock.json pins it, and runs
# tests/web/browser.test.mjs in Debian's Chromium, headless, with a fresh profile for each browser.
#   JOBS=N scripts/web-test.sh      limits the parallel build jobs
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/web.sh"
cd "$root/tests/web"
npm ci --no-audit --no-fund --loglevel=error
# One file: its tests run one after the other, each going on from where the one before left.
exec node --test browser.test.mjs
