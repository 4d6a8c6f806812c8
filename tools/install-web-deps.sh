#!/usr/bin/env bash
# What the browser build and its tests need, beyond tools/install-deps.sh:
# Debian's Emscripten, fonttools (with Brotli for WOFF2) to cut the web font
# down, the three engines the suite drives (chromium; firefox-esr; WebKitGTK's
# MiniBrowser with its WebKitWebDriver, on Xvfb with openbox), and Node.js
# with npm for the drivers (playwright-core, puppeteer-core,
# selenium-webdriver), installed into tests/web/node_modules from the
# committed lock file. No browser is downloaded: the tests drive Debian's.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(emscripten chromium firefox-esr webkit2gtk-driver xvfb openbox x11-utils
  python3-fonttools python3-brotli fonts-ipafont-gothic)
# A machine may have Node.js from elsewhere (with its own npm); Debian's
# comes only where there is none.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
tools/install-deps.sh "${packages[@]}"

lock=tests/web/package-lock.json
stamp=tests/web/node_modules/.installed-from-lock
if [ ! -f "$stamp" ] || ! cmp -s "$lock" "$stamp"; then
  (cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefer-offline --no-audit --no-fund)
  cp "$lock" "$stamp"
fi
