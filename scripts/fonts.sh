#!/usr/bin/env bash
# Assembles the programs' private fonts in build/fonts (found by the programs
# beside their build folders): the six files the windows load by name, and
# every further weight of those faces in build/fonts/weights. Debian ships
# Manrope, Inter and Noto Sans SemiCondensed; Space Grotesk, Material Symbols
# Outlined and Marcellus come from the npm registry at pinned versions, kept
# in build/font-cache. Our own brand font "Lorvenix Brand" (the wordmark) is
# built by scripts/brand_font.py with Debian's fonttools, and the italic of
# Space Grotesk Light, which the face does not ship, by slanting it
# (scripts/oblique_font.py). Quick when everything is in place.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache="$root/build/font-cache"
out="$root/build/fonts"
stamp="$out/.complete-3"
[[ -f "$stamp" ]] && exit 0

packages=(
  "@expo-google-fonts/space-grotesk@0.4.1"
  "@expo-google-fonts/material-symbols-outlined@0.4.49"
  "@fontsource/marcellus@5.3.0"
)
mkdir -p "$cache"
if [[ ! -f "$cache/.installed-1" ]]; then
  npm install --prefix "$cache" --no-save --no-audit --no-fund --ignore-scripts --loglevel=error "${packages[@]}" >/dev/null
  touch "$cache/.installed-1"
fi
modules="$cache/node_modules"
noto=/usr/share/fonts/truetype/noto
manrope=/usr/share/fonts/truetype/manrope
inter=/usr/share/fonts/opentype/inter

rm -rf "$out"
mkdir -p "$out/weights"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$modules/@fontsource/marcellus/files/marcellus-latin-400-normal.woff2" "$tmp/"
woff2_decompress "$tmp/marcellus-latin-400-normal.woff2" >/dev/null

cp "$noto/NotoSans-SemiCondensed.ttf" "$out/NotoSans_SemiCondensed-Regular.ttf"
cp "$modules/@expo-google-fonts/space-grotesk/400Regular/SpaceGrotesk_400Regular.ttf" "$out/SpaceGrotesk-Variable.ttf"
cp "$manrope/Manrope-Regular.ttf" "$out/Manrope-Variable.ttf"
cp "$inter/Inter-Regular.otf" "$out/Inter-Variable.ttf"
cp "$tmp/marcellus-latin-400-normal.ttf" "$out/Marcellus.ttf"
cp "$modules/@expo-google-fonts/material-symbols-outlined/400Regular/MaterialSymbolsOutlined_400Regular.ttf" \
  "$out/MaterialSymbolsOutlined.ttf"

/usr/bin/python3 "$root/scripts/brand_font.py" "$out/LorvenixBrand.ttf"

for f in "$noto"/NotoSans-SemiCondensed{Thin,ExtraLight,Light,Medium,SemiBold,Bold,ExtraBold,Black}.ttf \
         "$manrope"/Manrope-{ExtraLight,Light,Medium,SemiBold,Bold,ExtraBold}.ttf \
         "$inter"/Inter-{Thin,ExtraLight,Light,Medium,SemiBold,Bold,ExtraBold,Black}.otf \
         "$modules"/@expo-google-fonts/space-grotesk/*/SpaceGrotesk_*.ttf \
         "$modules"/@expo-google-fonts/material-symbols-outlined/*/MaterialSymbolsOutlined_*.ttf; do
  case "$f" in
    */400Regular/*) ;;
    *) cp "$f" "$out/weights/" ;;
  esac
done
/usr/bin/python3 "$root/scripts/oblique_font.py" "$out/weights/SpaceGrotesk_300Light.ttf" \
  "$out/weights/SpaceGrotesk_300LightItalic.ttf"
touch "$stamp"
