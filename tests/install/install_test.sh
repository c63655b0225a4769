#!/usr/bin/env bash
# `cmake --install` into a fresh prefix, and what a player and the desktop see
# there: the game started through its link from anywhere finds its data, the
# menu entry, the AppStream file, every icon size and both manual pages.
#   install_test.sh BUILD_DIR LINK_DIR GAME_DIR
# LINK_DIR and GAME_DIR are the build's folders (under the prefix) for the link
# and for the game's own folder.
# Exits 77 (skipped) where a checking tool is missing.
set -uo pipefail
# shellcheck source=install_setup.sh
source "$(dirname "$0")/install_setup.sh" "$@" desktop-file-validate appstreamcli man file

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 || fail "cmake --install failed: $(cat "$work/install.log")"

echo "The manifest lists everything installed, for uninstalling:"
find "$prefix" -type f -o -type l | sort > "$work/installed"
sort "$manifest" > "$work/listed"
diff "$work/listed" "$work/installed" > "$work/manifest.diff" || fail "the manifest and the tree differ:
$(cat "$work/manifest.diff")"
echo "  $(wc -l < "$work/installed") files"

echo "The game, started through its link from another folder, finds its data:"
link="$prefix/$link_dir/orvan4"
[ -L "$link" ] || fail "no link $link"
case $(readlink "$link") in /*) fail "the link is absolute: $(readlink "$link")" ;; esac
cd "$work" || fail "cannot enter $work"
"$link" --headless --auto --trace "$work/trace" > "$work/out" 2> "$work/err"
status=$?
[ "$status" -eq 0 ] || fail "--headless --auto ended with $status: $(cat "$work/err")"
grep -q '"file":"cg/end8.bmp"' "$work/trace" || fail "the story did not reach its last picture"
check=$("$link" --check) || fail "--check: $check"
[[ $check == *" files in $prefix/$game_dir/ are good" ]] || fail "--check looked elsewhere: $check"
echo "The installed game finds its message catalogues where gettext programs keep them:"
printf 'press\n' > "$work/press.txt"
english=$("$link" --headless --lang en --script "$work/press.txt" --trace - 2>&1) || fail "--lang en: $english"
grep -q '"ev":"text".*"text":"[A-Za-z]' <<<"$english" || fail "--lang en drew no English: $(grep -m1 '"ev":"text"' <<<"$english")"
[ -f "$prefix/share/locale/en/LC_MESSAGES/orvan4.mo" ] || fail "no share/locale/en/LC_MESSAGES/orvan4.mo"
echo "  $check"
version=$(PATH="$prefix/$link_dir:$PATH" orvan4 --version) || fail "orvan4 is not found on the PATH"
version=${version#orvan4 }
wavemix=""
if [ -e "$prefix/bin/wavemix" ]; then
  wavemix="$prefix/bin/wavemix"
  [ "$(PATH="$prefix/bin:$PATH" command -v wavemix)" = "$wavemix" ] || fail "wavemix is not found on the PATH"
fi

echo "The menu entry is valid and names what was installed:"
entry="$prefix/share/applications/orvan4.desktop"
out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
icon_name=$(sed -n 's/^Icon=//p' "$entry")
[ -e "$prefix/$link_dir/$exec_name" ] || fail "Exec=$exec_name is not in $link_dir/"
[ -e "$prefix/share/icons/hicolor/48x48/apps/$icon_name.png" ] || fail "Icon=$icon_name has no icon"

echo "The AppStream file is valid and matches:"
metainfo="$prefix/share/metainfo/orvan4.metainfo.xml"
appstreamcli validate --no-net "$metainfo" > "$work/appstream" 2>&1 || fail "appstreamcli: $(cat "$work/appstream")"
grep -q "<launchable type=\"desktop-id\">orvan4.desktop</launchable>" "$metainfo" || fail "it does not launch orvan4.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "its release is not version $version"

echo "Every icon size, at its size:"
for size in 16 32 48 64 128 192 256 512; do
  icon="$prefix/share/icons/hicolor/${size}x$size/apps/orvan4.png"
  kind=$(file -b "$icon")
  [[ $kind == "PNG image data, $size x $size,"* ]] || fail "$icon: $kind"
done

echo "The manual pages render without warnings and describe the options, all and only:"
pages=("$prefix/share/man/man6/orvan4.6"* )
programs=("$link")
if [ -n "$wavemix" ]; then
  pages+=("$prefix/share/man/man1/wavemix.1"*)
  programs+=("$wavemix")
fi
for i in "${!pages[@]}"; do
  page=${pages[$i]}
  [ -f "$page" ] || fail "no manual page for ${programs[$i]}"
  # In a locale that every Debian system has, so that man has nothing to say of it.
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" > "$work/page" 2> "$work/page.err"
  [ $? -eq 0 ] && [ ! -s "$work/page.err" ] || fail "$page: $(cat "$work/page.err")"
  for section in NAME SYNOPSIS DESCRIPTION ENVIRONMENT FILES "EXIT STATUS"; do
    grep -q "^$section" "$work/page" || fail "$page has no $section"
  done
  "${programs[$i]}" --help 2>&1 | grep -o -- '--[a-z][a-z-]*' | sort -u > "$work/known"
  # The options a page describes are its paragraph tags, at either indent.
  grep -E -- '^( {7}| {14})--' "$work/page" | grep -o -- '--[a-z][a-z-]*' | sort -u > "$work/described"
  missing=$(comm -23 "$work/known" "$work/described")
  [ -z "$missing" ] || fail "$page does not describe" $missing
  unknown=$(comm -13 "$work/known" "$work/described")
  [ -z "$unknown" ] || fail "$page describes what $(basename "${programs[$i]}") does not know:" $unknown
  echo "  $(basename "$page"): $(wc -l < "$work/page") lines"
done

echo "install: all checks passed"
