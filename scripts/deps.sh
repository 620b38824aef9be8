#!/usr/bin/env bash
# Makes sure the Debian packages the build and the tests need are present.
# As root it installs what is missing; otherwise it names what to install.
set -euo pipefail
need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for pkg in cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev tmux libxml2-utils libxml2-dev clang libclang-rt-14-dev locales chromium fonts-ipafont-gothic openssl zlib1g-dev; do
  have_pkg "$pkg" || need+=("$pkg")
done
# pivex-print: text layout and PDF output (cairo, pango) and the Japanese font it prints in.
for pkg in pkg-config libcairo2-dev libpango1.0-dev fonts-ipafont-gothic; do have_pkg "$pkg" || need+=("$pkg"); done
# pivex-print tests: pdfinfo, pdftotext and pdftoppm.
for pkg in poppler-utils; do have_pkg "$pkg" || need+=("$pkg"); done
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    echo "Installing: ${need[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || true
    apt-get install -y -qq "${need[@]}"
  else
    echo "Pivex needs these Debian packages: ${need[*]}" >&2
    echo "Install them with: sudo apt-get install ${need[*]}" >&2
    exit 1
  fi
fi
