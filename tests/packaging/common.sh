# Sourced by the packaging tests, which are called as: bash test_NAME.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
cmake=${CMAKE_COMMAND:-cmake}
cpack=${CPACK_COMMAND:-cpack}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-packaging.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A missing checker is a broken test set-up, not a pass: say which Debian package brings it.
need() {
  command -v "$1" >/dev/null 2>&1 || fail "$1 is missing; install the Debian package $2 (scripts/setup.sh lists it)"
}

# Installs the build under the prefix /usr into the folder $1, as the package lays it out.
install_into() {
  DESTDIR=$1 "$cmake" --install "$build" --prefix /usr >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
}

# The value of KEY in the [Desktop Entry] group of a desktop file.
desktop_value() {
  sed -n '/^\[Desktop Entry\]/,/^\[/ s/^'"$2"'=//p' "$1"
}

# Builds the Debian package with cpack into the scratch folder and sets deb to its path.
build_deb() {
  "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
  local debs=("$scratch"/out/*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
  deb=${debs[0]}
}
