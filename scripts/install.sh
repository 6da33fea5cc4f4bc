#!/usr/bin/env bash
# Installs what the build needs, builds Tavrola.vst3, installs it into ~/.vst3 and renders a short
# demo through the installed plug-in in each of its four modes.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/install-juce.sh

# Where ccache is installed, let clones in other folders share its cache for JUCE's modules.
export CCACHE_BASEDIR="$(pwd)"

echo "==> building the plug-in and the test host"
cmake --preset release >/dev/null
cmake --build --preset release --target Tavrola_VST3 tavrola-host

echo "==> installing Tavrola.vst3 into ${HOME}/.vst3"
mkdir -p "${HOME}/.vst3"
rm -rf "${HOME}/.vst3/Tavrola.vst3"
cp -R build/release/Tavrola_artefacts/Release/VST3/Tavrola.vst3 "${HOME}/.vst3/"

echo "==> rendering the demo through the installed plug-in"
build/release/host/tavrola-host demo "${HOME}/.vst3/Tavrola.vst3" build/demo
