#!/usr/bin/env bash
# Installs what the tests need, then builds and runs the whole suite through CTest: the release
# build, the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, the concurrency
# tests under ThreadSanitizer, and a libFuzzer replay of fixed saved states (the seeds, and every
# input that once made a restore go wrong).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/install-juce.sh

# Where ccache is installed, let clones in other folders share its cache for JUCE's modules.
export CCACHE_BASEDIR="$(pwd)"

for preset in release asan tsan fuzz; do
  echo "==> building the ${preset} configuration"
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}"
  echo "==> running the ${preset} tests"
  ctest --preset "${preset}"
done
