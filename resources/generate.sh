#!/usr/bin/env bash
# Regenerates the ten PNGs that the plug-in embeds, and the panel previews,
# from the vector sources in source/.
#
#   resources/generate.sh           write the PNGs into resources/ and resources/preview/
#   resources/generate.sh --check   render into a scratch folder and compare with the
#                                   committed files byte for byte (exit 1 on any difference)
#
# Text is set in DejaVu Sans from Debian's fonts-dejavu-core. fontconfig is pointed
# at a private folder holding only those two font files, so other installed fonts
# (fonts-dejavu-extra installs into the same system folder) cannot change the output.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
src="$here/source"
mode="${1:-write}"
case "$mode" in
    write | --check) ;;
    *)
        echo "usage: $0 [--check]" >&2
        exit 2
        ;;
esac

step() { printf '==> %s\n' "$*"; }

packages=(librsvg2-bin fonts-dejavu-core fontconfig python3)
font_dir=/usr/share/fonts/truetype/dejavu
font_files=(DejaVuSans.ttf DejaVuSans-Bold.ttf)
# Debian's interpreter, whatever python3 happens to be first on PATH.
python=/usr/bin/python3

step "Checking for Debian packages: ${packages[*]}"
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if ((${#missing[@]})); then
    step "Installing missing packages: ${missing[*]}"
    sudo_cmd=()
    if [[ "$(id -u)" -ne 0 ]]; then
        sudo_cmd=(sudo)
    fi
    "${sudo_cmd[@]}" apt-get update
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

step "Pinning fontconfig to ${font_files[*]} from fonts-dejavu-core"
mkdir -p "$work/fonts" "$work/fontcache" "$work/svg" "$work/raw" "$work/out/preview"
for f in "${font_files[@]}"; do
    ln -s "$font_dir/$f" "$work/fonts/$f"
done
cat >"$work/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$work/fonts</dir>
  <cachedir>$work/fontcache</cachedir>
</fontconfig>
EOF
export FONTCONFIG_FILE="$work/fonts.conf"
for style in "DejaVu Sans" "DejaVu Sans:bold"; do
    found="$(fc-match -f '%{file}' "$style")"
    if [[ "$found" != "$work/fonts/"* ]]; then
        echo "fontconfig resolved '$style' to '$found', not to the pinned fonts" >&2
        exit 1
    fi
done

step "Expanding the treadle template for each pad position"
while read -r name fields; do
    [[ -z "$name" || "$name" == \#* ]] && continue
    expr=()
    for field in $fields; do
        expr+=(-e "s|@${field%%=*}@|${field#*=}|g")
    done
    sed "${expr[@]}" "$src/treadle.svg.in" >"$work/svg/${name%.png}.svg"
    if grep -q '@[A-Z_]*@' "$work/svg/${name%.png}.svg"; then
        echo "treadle-states.txt leaves a field of treadle.svg.in unset for $name" >&2
        exit 1
    fi
done <"$src/treadle-states.txt"
for f in faceplate knob led-strip mix-knob preset-letters preset-active write-armed; do
    cp "$src/$f.svg" "$work/svg/$f.svg"
done

images=(faceplate treadle treadle-up treadle-down knob led-strip mix-knob preset-letters preset-active write-armed)
step "Rendering ${#images[@]} images with rsvg-convert and rewriting them as bare RGBA PNGs"
for f in "${images[@]}"; do
    rsvg-convert --format=png -o "$work/raw/$f.png" "$work/svg/$f.svg"
    "$python" "$here/tools/pngnorm.py" "$work/raw/$f.png" "$work/out/$f.png"
    printf '    %-20s %7d bytes\n' "$f.png" "$(stat -c %s "$work/out/$f.png")"
done

step "Composing the panel previews from the new images"
# rsvg-convert only loads images that sit beside the SVG that references them.
mkdir -p "$work/compose"
cp "$work/out/"*.png "$work/compose/"
for f in panel panel-off; do
    cp "$src/preview/$f.svg" "$work/compose/$f.svg"
    rsvg-convert --format=png -o "$work/raw/$f.png" "$work/compose/$f.svg"
    "$python" "$here/tools/pngnorm.py" "$work/raw/$f.png" "$work/out/preview/$f.png"
    printf '    %-20s %7d bytes\n' "preview/$f.png" "$(stat -c %s "$work/out/preview/$f.png")"
done

outputs=("${images[@]/%/.png}" preview/panel.png preview/panel-off.png)
if [[ "$mode" == --check ]]; then
    step "Comparing with the committed files"
    status=0
    for f in "${outputs[@]}"; do
        if ! cmp -s "$work/out/$f" "$here/$f"; then
            echo "    differs: $f"
            status=1
        fi
    done
    if ((status == 0)); then
        echo "    all ${#outputs[@]} files identical"
    fi
    exit "$status"
fi

step "Writing the images into $here"
mkdir -p "$here/preview"
for f in "${outputs[@]}"; do
    cp "$work/out/$f" "$here/$f"
done
