#!/usr/bin/env bash
# Installs every package Kestrava needs to build, test and run on Debian 12, then
# fetches the sample data. Idempotent: quick when everything is present.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

packages=(
  cmake ninja-build pkg-config g++ ccache libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins qt6-qpa-plugins qt6-tools-dev qt6-l10n-tools
  libgdal-dev gdal-bin libgeos-dev libproj-dev proj-bin libpugixml-dev libpng-dev libgsf-1-dev libgsf-bin libsodium-dev libsqlite3-dev
  libshp-dev python3-dev pybind11-dev python3-gi python3-pil dbus-daemon
  clang-14 libclang-rt-14-dev lld-14 lld llvm-14
  fontconfig fonts-dejavu-core fonts-liberation2 fonts-wqy-microhei breeze-icon-theme
  xvfb xauth x11-apps x11-utils imagemagick poppler-utils librsvg2-bin file libxml2-utils emf2svg
  nodejs npm
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm may come with the machine's own Node.js rather than Debian's package.
if command -v npm >/dev/null 2>&1; then
  tmp=(); for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || tmp+=("$p"); done
  missing=("${tmp[@]+"${tmp[@]}"}")
fi

if ((${#missing[@]})); then
  sudo=""; [[ $(id -u) -eq 0 ]] || sudo="sudo"
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Tests check that stored numbers ignore a decimal-comma locale and that names and keywords
# fold case the same in every locale: make tr_TR.UTF-8 (a decimal comma, and a dotless i whose
# capital is I) and de_DE.UTF-8 exist. --keep-existing leaves the locales already made in place.
wanted=()
for l in tr_TR de_DE; do
  locale -a 2>/dev/null | grep -qi "^$l\.utf-\?8\$" || wanted+=("$l")
done
if ((${#wanted[@]})); then
  sudo=""; [[ $(id -u) -eq 0 ]] || sudo="sudo"
  dpkg-query -W -f='${Status}' locales 2>/dev/null | grep -q "install ok installed" || {
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends locales
  }
  for l in "${wanted[@]}"; do
    $sudo sed -i "s/^# *$l.UTF-8 UTF-8/$l.UTF-8 UTF-8/" /etc/locale.gen
    grep -q "^$l.UTF-8 UTF-8" /etc/locale.gen || echo "$l.UTF-8 UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
  done
  $sudo locale-gen --keep-existing >/dev/null
fi

"$here/fetch-sample-data.sh"
