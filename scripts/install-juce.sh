#!/usr/bin/env bash
# Builds JUCE 8 from Debian's own source package and installs it outside the repo.
# Debian 12 ships only JUCE 7; the trixie source package carries 8.0.6 with Debian's
# patches that point JUCE at the system zlib, libpng and libjpeg.
# Our own patch goes on top of Debian's. The prefix is named for the patch's hash, as the root
# CMakeLists.txt names it, so that a changed patch is built into a prefix of its own and every
# build directory moves to it; a JUCE installed before stays where it is.
set -euo pipefail

patch_file="$(cd "$(dirname "$0")" && pwd)/juce-patches/vst3-private-data.patch"
patch_tag=$(sha256sum "$patch_file" | cut -c1-12)

JUCE_VERSION="${JUCE_VERSION:-8.0.6}"
JUCE_DEB_VERSION="${JUCE_DEB_VERSION:-8.0.6+ds-2}"
# Named for the pinned version even when the pin has left the archive and a newer 8.0.x is built.
JUCE_PREFIX="/opt/juce-8.0.6-${patch_tag}"
# Written last, so that an install cut short is done again.
stamp="${JUCE_PREFIX}/installed"

if [ -f "$stamp" ]; then
  echo "==> JUCE with our patch already installed in ${JUCE_PREFIX} ($(cat "$stamp"))"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A private apt configuration with one deb-src line for trixie, so the machine's own apt
# setup stays untouched. The archive address is the one this machine already uses.
archive=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources)
[ -n "$archive" ] || { echo "no archive URI in /etc/apt/sources.list.d/debian.sources" >&2; exit 1; }
echo "==> fetching juce ${JUCE_DEB_VERSION} source from trixie"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${archive} trixie main" > "$work/apt/sources.list"
aptopts=(
  -o "Dir::Etc::SourceList=$work/apt/sources.list"
  -o "Dir::Etc::SourceParts=-"
  -o "Dir::State::Lists=$work/apt/lists"
  -o "Dir::Cache=$work/apt/cache"
  -o "APT::Get::List-Cleanup=0"
)
apt-get "${aptopts[@]}" update -qq
cd "$work/src"
if ! apt-get "${aptopts[@]}" source --download-only -qq "juce=${JUCE_DEB_VERSION}"; then
  # The pinned revision has left the archive: take the newest 8.0.x that is there.
  newest=$(apt-cache "${aptopts[@]}" showsrc juce | awk '/^Version: 8\.0\./ { print $2 }' | sort -V | tail -n1)
  [ -n "$newest" ] || { echo "no JUCE 8.0.x source package in trixie" >&2; exit 1; }
  echo "==> juce ${JUCE_DEB_VERSION} is gone; taking ${newest}"
  JUCE_DEB_VERSION="$newest"
  JUCE_VERSION="${newest%%+*}"
  apt-get "${aptopts[@]}" source --download-only -qq "juce=${JUCE_DEB_VERSION}"
fi

echo "==> unpacking and applying Debian's patches"
dpkg-source -x ./juce_*.dsc juce >/dev/null
cd juce
# Debian's CMake patch suits only its own install layout; the rest stay applied.
patch -R -p1 -s < debian/patches/debian_cmake.patch

echo "==> applying our patch $(basename "$patch_file")"
if ! patch -p1 -s --forward --fuzz=0 --dry-run < "$patch_file" >/dev/null; then
  echo "$(basename "$patch_file") does not apply to juce ${JUCE_DEB_VERSION}: it needs updating" >&2
  exit 1
fi
patch -p1 -s --forward --fuzz=0 < "$patch_file"

echo "==> building JUCE ${JUCE_VERSION} into ${JUCE_PREFIX}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="${JUCE_PREFIX}" \
  -DJUCE_BUILD_EXTRAS=OFF -DJUCE_BUILD_EXAMPLES=OFF >/dev/null
cmake --build build >/dev/null
cmake --install build >/dev/null
echo "juce ${JUCE_DEB_VERSION}, $(basename "$patch_file") ${patch_tag}" > "$stamp"
echo "==> JUCE ${JUCE_VERSION} installed"
