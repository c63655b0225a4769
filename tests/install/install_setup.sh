# The start both install tests share, sourced with the test's arguments
# (BUILD_DIR LINK_DIR GAME_DIR) and then the tools it needs: sets `build`,
# `link_dir`, `game_dir`, `work` and `fail`, skips (77) where a tool is missing,
# and keeps the build's install_manifest.txt, which cmake --install and cpack
# rewrite and a player may keep to uninstall with: it is put back as it was.
build=$(cd "$1" && pwd)
link_dir=$2
game_dir=$3
shift 3
for tool in "$@"; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
manifest="$build/install_manifest.txt"
[ -e "$manifest" ] && cp -p "$manifest" "$work/manifest.kept"
cleanup() {
  if [ -e "$work/manifest.kept" ]; then cp -p "$work/manifest.kept" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$work"
}
trap cleanup EXIT
