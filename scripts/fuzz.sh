#!/usr/bin/env bash
# Builds every fuzz target with clang 16 and libFuzzer, seeds each from its
# in-code corpus, and fuzzes each for the given number of seconds (default 60).
# A crash is left in build/fuzz/crashes/<target>/: turn it into a seed and a fix.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   build, then fuzz every target (or the named ones)
#   scripts/fuzz.sh --list                  configure and name every fuzz target
set -euo pipefail
cd "$(dirname "$0")/.."
LIST=0
if [ "${1:-}" = "--list" ]; then LIST=1; shift; fi
SECONDS_PER_TARGET="${1:-60}"
[ $# -gt 0 ] && shift
ONLY=("$@")
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
# clang 16: older ones cannot compile libstdc++ 12's std::expected, and 16
# itself needs the concepts level libstdc++ checks for stated outright.
if ! command -v clang++-16 >/dev/null || ! dpkg -s libclang-rt-16-dev >/dev/null 2>&1; then
  $SUDO apt-get update -q && $SUDO apt-get install -y -q clang-16 libclang-rt-16-dev
fi
cmake -S . -B build/fuzz -G Ninja -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  -DCMAKE_CXX_FLAGS="-D__cpp_concepts=202002L -Wno-macro-redefined" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYELN_FUZZ=ON -DYELN_SANITIZE=ON -DYELN_BUILD_TESTS=OFF -DYELN_BUILD_BENCH=OFF
if [ "$LIST" -eq 1 ]; then
  cmake --build build/fuzz --target help | sed -n 's/^\([A-Za-z0-9_]*_fuzz\): .*/\1/p' | sort
  exit 0
fi
if [ ${#ONLY[@]} -gt 0 ]; then
  targets=(); for t in "${ONLY[@]}"; do targets+=("$t" "${t}_replay"); done
  cmake --build build/fuzz -j "${FUZZ_JOBS:-$(nproc)}" --target "${targets[@]}"
else
  cmake --build build/fuzz -j "${FUZZ_JOBS:-$(nproc)}"
fi
status=0
for replay in $(find build/fuzz -name '*_replay' -type f -perm -u+x | sort); do
  target="${replay%_replay}"
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  if [ ${#ONLY[@]} -gt 0 ] && [[ " ${ONLY[*]} " != *" $name "* ]]; then continue; fi
  corpus="build/fuzz/corpus/$name"; crashes="build/fuzz/crashes/$name"
  mkdir -p "$corpus" "$crashes"
  "$replay" --write-corpus "$corpus"
  echo "== fuzzing $name for ${SECONDS_PER_TARGET}s"
  "$target" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$crashes/" "$corpus" || status=1
done
exit $status
