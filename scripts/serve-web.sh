#!/usr/bin/env bash
# Serves the browser build (scripts/build-web.sh) on this machine only:
# open http://127.0.0.1:8000/ (PORT=N to choose another port).
set -euo pipefail
cd "$(dirname "$0")/.."
port=${PORT:-8000}
[ -f build-web/web/index.html ] || { echo "serve-web.sh: build it first: scripts/build-web.sh" >&2; exit 1; }
echo "Open http://127.0.0.1:$port/ in a browser (Ctrl+C stops the server)."
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/web
