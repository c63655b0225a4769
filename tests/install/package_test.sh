#!/usr/bin/env bash
# `cpack -G DEB`: the package's control fields and dependencies, and the game
# unpacked from it runs and finds its data.
#   package_test.sh BUILD_DIR LINK_DIR GAME_DIR
# LINK_DIR and GAME_DIR are the build's folders (under /usr) for the link and
# for the game's own folder.
# Exits 77 (skipped) where dpkg-dev is missing.
set -uo pipefail
# shellcheck source=install_setup.sh
source "$(dirname "$0")/install_setup.sh" "$@" cpack dpkg-deb dpkg-shlibdeps

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "not one package: ${debs[*]}"
deb=${debs[0]}
echo "$(basename "$deb"):"
dpkg-deb -I "$deb" > "$work/info" || fail "dpkg-deb -I cannot read it"
sed -n 's/^ \(Package\|Version\|Section\|Maintainer\|Depends\):/  &/p' "$work/info"

field() { sed -n "s/^ $1: //p" "$work/info"; }
[ "$(field Package)" = orvan4 ] || fail "Package: $(field Package)"
version=$("$build/orvan4" --version)
[ "$(field Version)" = "${version#orvan4 }" ] || fail "Version $(field Version), not that of $version"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
# Dependencies, one alternative group each.
IFS=',' read -r -a groups <<< "$(field Depends)"
has_group() {
  local g
  for g in "${groups[@]}"; do
    g=$(sed 's/([^)]*)//g; s/  */ /g; s/^ //; s/ $//' <<< "$g")
    [ "$g" = "$1" ] && return 0
  done
  return 1
}
has_group_like() {
  local g
  for g in "${groups[@]}"; do [[ $g =~ $1 ]] && return 0; done
  return 1
}
has_group_like '^ ?libsdl2-2\.0-0 \(>= [0-9.]+\)$' || fail "no versioned dependency on SDL2's library"
has_group_like '^ ?libc6 \(>= [0-9.]+\)$' || fail "the library dependencies were not worked out"
has_group fonts-ipafont-gothic || fail "no dependency on fonts-ipafont-gothic"
has_group "fluidr3mono-gm-soundfont | fluid-soundfont-gm | timgm6mb-soundfont" ||
  fail "the sound fonts are not one group of alternatives"

echo "Unpacked into a folder of its own, the game runs from there:"
dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x failed"
for f in "usr/$link_dir/orvan4" "usr/$game_dir/orvan4" "usr/$game_dir/icon.bmp" usr/bin/wavemix \
  usr/share/applications/orvan4.desktop usr/share/metainfo/orvan4.metainfo.xml \
  usr/share/man/man6/orvan4.6.gz usr/share/man/man1/wavemix.1.gz usr/share/doc/orvan4/copyright; do
  [ -e "$work/root/$f" ] || fail "the package has no $f"
done
cd "$work" || fail "cannot enter $work"
"$work/root/usr/$link_dir/orvan4" --headless --auto > "$work/run.out" 2> "$work/run.err"
status=$?
[ "$status" -eq 0 ] || fail "--headless --auto ended with $status: $(cat "$work/run.err")"
check=$("$work/root/usr/$link_dir/orvan4" --check) || fail "--check: $check"
[[ $check == *" files in $work/root/usr/$game_dir/ are good" ]] || fail "--check looked elsewhere: $check"
echo "  $check"

echo "package: all checks passed"
