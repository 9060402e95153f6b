#!/usr/bin/env bash
# The long run of the start-up box's loop: the client started STARTS times
# (default 20) on a settings file it cannot read, under an X server of the
# test's own, its box kept up SECONDS each (default 4), checked alive, then
# closed by its close button; every run must end cleanly. The test command
# runs the same test with a few short starts.
#
#   scripts/notice-loop.sh [STARTS] [SECONDS]      (after cmake --build --preset test)
set -euo pipefail
cd "$(dirname "$0")/.."
export YELN_NOTICE_STARTS="${1:-20}" YELN_NOTICE_SECONDS="${2:-4}"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0"
exec build/test/client/yeln_client_tests \
  --gtest_filter='StartupNotice.ABoxKeptUpIsAliveAndItsCloseEndsTheClientCleanlyEveryTime'
