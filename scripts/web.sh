#!/usr/bin/env bash
# The game in a web browser: sets up (Debian and npm packages), builds the WebAssembly libraries once
# and the game, and serves the page on http://127.0.0.1:8080 (or --port N) until stopped.
#   bash scripts/web.sh [--port N] [--build-only]
set -euo pipefail
cd "$(dirname "$0")/.."

port=8080
serve=1
while [ $# -gt 0 ]; do
  case "$1" in
    --port)
      [[ "${2:-}" =~ ^[0-9]+$ ]] && [ "$2" -ge 1 ] && [ "$2" -le 65535 ] || { echo "web.sh: --port wants 1 to 65535" >&2; exit 2; }
      port=$2
      shift 2
      ;;
    --build-only) serve=0; shift ;;
    *) echo "usage: bash scripts/web.sh [--port N] [--build-only]" >&2; exit 2 ;;
  esac
done

# The native set-up makes the asset tree's tools available; the browser build needs its own few.
bash scripts/setup.sh
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# The browser tests run the page in chromium, and briefly in Firefox ESR and WebKitGTK on a virtual display.
packages=(emscripten node-acorn chromium libstb-dev fonttools dpkg-dev firefox-esr webkit2gtk-driver xvfb
  python3-brotli)
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# apt-get source needs the archive's source lists; a stock Debian 12 image has only the binary ones.
if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "Enabling Debian's source packages"
  $sudo tee /etc/apt/sources.list.d/brasslo-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
elif [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi
# The browser tests' and the page server's npm packages, installed again whenever the lock file names
# one that is missing.
if ! (cd tests/web && npm ls --all >/dev/null 2>&1); then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
fi

# Emscripten's link step loads Debian's acorn module; its cache must be writable.
export NODE_PATH=/usr/share/nodejs
if [ ! -w /usr/share/emscripten/cache ]; then
  export EM_CACHE="$PWD/build/web-deps/emcache"
  [ -d "$EM_CACHE" ] || cp -r /usr/share/emscripten/cache "$EM_CACHE"
fi

bash scripts/web-deps.sh
emcmake cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release -DBRASSLO_WEB_DEPS="$PWD/build/web-deps/prefix" >/dev/null
cmake --build build/web -j4

[ "$serve" -eq 1 ] || exit 0
echo "Brasslo: http://127.0.0.1:$port/ (Ctrl-C stops)"
exec node tests/web/serve.mjs "$PWD/build/web/site" "$port"
