#!/usr/bin/env bash
# Renders every generated picture into one labelled PNG, each shown at twice
# its size as the game shows it, for reviewing the art at a glance.
#
#   tools/mediagen/contact_sheet.sh BUILD_DIR [OUT.png] [NAME...]
#
# BUILD_DIR is the build tree holding cg/ (built by the orvan_media target).
# With NAMEs (e.g. orv0 orv1) only those pictures are shown, in that order.
# Needs ImageMagick (montage).
set -euo pipefail
build=${1:?usage: contact_sheet.sh BUILD_DIR [OUT.png] [NAME...]}
out=${2:-$build/contact_sheet.png}
shift $(( $# >= 2 ? 2 : 1 ))
names=("$@")
if ((${#names[@]} == 0)); then
  names=(title title_s kako1 kako2 kako3 kako4 kako5 kako6 kako7 kako8
         uni1 uni2 uni3 uni4 uni5 uni6 orv0 orv1 orv2 orv3 orv3a orv3b orv3c orv4
         in0 in1 in2 battle1 battle2 battle3 battle3a battle4 battle5 battle5a battle5b
         battle6 end1 end2 end3 end4 end5 end6 end6a end7 end8)
fi
files=()
for n in "${names[@]}"; do files+=("$build/cg/$n.bmp"); done
montage -label '%t' -filter point -resize 200% "${files[@]}" \
  -tile 4x -geometry +4+4 -background '#202020' -fill '#e0e0e0' -pointsize 12 "$out"
echo "$out"
