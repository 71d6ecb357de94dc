#!/usr/bin/env bash
# Installs the build into a prefix inside the build tree, moves the prefix
# elsewhere (the installed files must not depend on where they were put),
# then builds the consumer program against it twice, with CMake's
# find_package and with pkg-config, and runs both.
#
#   installed_consumer_test.sh BUILD_DIR CONSUMER_SOURCE WORK_DIR LIBDIR CC [CFLAGS]
set -euo pipefail
build=$1 source=$2 work=$3 libdir=$4 cc=$5 cflags=${6:-}

rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/staged" >"$work/install.log"
mv "$work/staged" "$work/prefix"
prefix=$work/prefix

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for f in include/ZORVSE_Lib.h include/ZORVSEHost.h "$libdir/libZORVSE_Lib.so" \
         "$libdir/libzorvse_host.so" "$libdir/cmake/ZORVSE_Lib/ZORVSE_LibConfig.cmake" \
         "$libdir/pkgconfig/ZORVSE_Lib.pc" "$libdir/pkgconfig/zorvse_host.pc"; do
  [[ -e "$prefix/$f" ]] || fail "not installed: $f"
done

echo "== find_package"
cmake -S "$source" -B "$work/cmake-build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$cflags" \
  >"$work/cmake-configure.log" || { cat "$work/cmake-configure.log"; fail "configure"; }
cmake --build "$work/cmake-build" >"$work/cmake-build.log" ||
  { cat "$work/cmake-build.log"; fail "build with find_package"; }
"$work/cmake-build/consumer" || fail "the find_package build of the consumer"

echo "== pkg-config"
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
unset PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR
# The prefix is where the files are now, not where they were installed.
[[ "$(cd "$(pkg-config --variable=prefix zorvse_host)" && pwd -P)" == "$(cd "$prefix" && pwd -P)" ]] ||
  fail "zorvse_host.pc's prefix is $(pkg-config --variable=prefix zorvse_host), not $prefix"
libs=$(pkg-config --libs zorvse_host)
echo "pkg-config --libs zorvse_host: $libs"
[[ "$libs" != *opencv* ]] || fail "OpenCV is a public requirement: $libs"
# shellcheck disable=SC2086
"$cc" $cflags -o "$work/pc-consumer" "$source/consumer.c" $(pkg-config --cflags zorvse_host) \
  $libs -Wl,-rpath,"$prefix/$libdir" || fail "build with pkg-config"
"$work/pc-consumer" || fail "the pkg-config build of the consumer"
if command -v readelf >/dev/null; then
  ! readelf -d "$work/pc-consumer" | grep -q 'NEEDED.*opencv' ||
    fail "the consumer links OpenCV: $(readelf -d "$work/pc-consumer" | grep NEEDED)"
fi
# The installed tool finds the installed library.
if [[ -x "$prefix/bin/zorvse-cut" ]]; then
  "$prefix/bin/zorvse-cut" --help >/dev/null || fail "the installed zorvse-cut does not run"
fi
echo "== ok"
