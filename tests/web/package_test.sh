#!/usr/bin/env bash
# scripts/package-web.sh makes a zip that any static host takes: index.html at
# its root, relative paths only, every file the page and its service worker name.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/scripts/package-web.sh"
python3 - "$root/build-web/orvan4-web.zip" "$root/build-web/web/sw.js" <<'PY'
import re, sys, zipfile
names = [i.filename for i in zipfile.ZipFile(sys.argv[1]).infolist()]
assert "index.html" in names, "index.html is not at the root"
bad = [n for n in names if n.startswith("/") or ".." in n.split("/")]
assert not bad, "absolute or climbing paths: %s" % bad
listed = set(re.findall(r"'\./([^']+)'", open(sys.argv[2], encoding="utf-8").read()))
missing = sorted(listed - set(names))
assert not missing, "the service worker names files the zip lacks: %s" % missing
print("orvan4-web.zip: %d files, index.html at the root, every path relative" % len(names))
PY
