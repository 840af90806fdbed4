#!/usr/bin/env bash
# Installs the Debian packages Tolvane needs to build, run and test, and nothing else.
# Sourced by tolvane.sh and test.sh; "$1" is "run" or "test".
set -euo pipefail

tolvane_packages() {
  local build=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl-dev
               fonts-liberation2 fonts-dejavu-core qt6-translations-l10n
               pkg-config libssl-dev zlib1g-dev libxxhash-dev)
  local test=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-apps
              x11-xkb-utils xkb-data imagemagick python3 procps clang libclang-rt-14-dev
              desktop-file-utils appstream man-db dpkg-dev file lintian strace e2fsprogs
              xxhash xclip)
  if [ "$1" = test ]; then echo "${build[@]} ${test[@]}"; else echo "${build[@]}"; fi
}

tolvane_install_missing() {
  local missing=() pkg
  for pkg in $(tolvane_packages "$1"); do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing Debian packages: ${missing[*]}"
  local apt=(apt-get install -y --no-install-recommends "${missing[@]}")
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" || { apt-get update && DEBIAN_FRONTEND=noninteractive "${apt[@]}"; }
  elif command -v sudo >/dev/null 2>&1; then
    sudo DEBIAN_FRONTEND=noninteractive "${apt[@]}" || { sudo apt-get update && sudo DEBIAN_FRONTEND=noninteractive "${apt[@]}"; }
  else
    echo "error: these Debian packages are missing: ${missing[*]}" >&2
    echo "Install them as root (apt-get install ${missing[*]}) and run this command again." >&2
    exit 1
  fi
}
