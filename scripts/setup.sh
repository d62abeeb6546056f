#!/usr/bin/env bash
# Installs every Debian package Orvanta needs to build, run and test.
# Quick when everything is present: the package index is refreshed only when
# something is missing.
set -euo pipefail

packages=(
  # Toolchain and build
  build-essential cmake ninja-build ccache pkg-config git
  # Tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # Document engine
  libreoffice-core libreoffice-writer libreoffice-calc libreoffice-impress
  libreoffice-draw libreofficekit-dev
  # Drawing, text layout, window and input
  libcairo2-dev libpango1.0-dev libsdl2-dev
  # Images; zlib also lets the end-to-end tests read saved office documents
  libpng-dev zlib1g-dev
  # Encodings of text files: converters and a detector; OOXML packages marked as templates
  libicu-dev libuchardet-dev libzip-dev
  # Regular expressions that match in linear time
  libre2-dev
  # Service clients: HTTP, JSON, fake servers, secret store
  libcurl4-openssl-dev nlohmann-json3-dev libcpp-httplib-dev libssl-dev libsecret-1-dev
  # Printing
  libcups2-dev
  # Desktop integration: MIME lookup, opening links and mail
  shared-mime-info xdg-utils desktop-file-utils
  # Headless display for the run command and end-to-end tests, screenshots
  xvfb xauth
  # Fonts for drawing and for the built-in documents
  fonts-dejavu-core fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea
  # Reading PDFs in tests and resource checks
  poppler-utils
  # Regenerating the built-in resources (tools/make-resources): office through UNO,
  # thumbnail scaling, icon drawing
  python3-uno python3-pil librsvg2-bin
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
