#!/usr/bin/env bash
# Copyright (C) 2026 The Vellix developers
# SPDX-License-Identifier: BSD-3-Clause
#
# Installs the build into a temporary prefix and builds and runs consumers of it: one through
# find_package(Vellix) (again after moving the prefix elsewhere), one through pkg-config, a
# plain Qt program that reads pages through the installed image-format plug-in, a QML file
# linted against the installed module, a QML program that shows a page with nothing set
# but its import path, and the installed QML reference.
# CTest runs it with these variables set (tests/CMakeLists.txt):
#   VELLIX_BUILD_DIR, VELLIX_CMAKE, VELLIX_FIXTURE, VELLIX_FIXTURE_TEXT, VELLIX_INCLUDE_FORMS_DIR,
#   VELLIX_LIBDIR, VELLIX_PLUGINDIR, VELLIX_QMLDIR, VELLIX_DOCDIR (relative to the prefix),
#   VELLIX_QMLLINT, CXX, VELLIX_GENERATOR, VELLIX_MAKE_PROGRAM, VELLIX_BUILD_TYPE,
#   VELLIX_CXXFLAGS, VELLIX_LDFLAGS (the sanitizers the build uses: a consumer of
#   instrumented libraries must be instrumented too)
set -eu -o pipefail
here=$(cd "$(dirname "$0")" && pwd)

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vellix-install.XXXXXX")
tmp=$(realpath "$tmp")
trap 'rm -rf "$tmp"' EXIT

step() { echo "== $*"; }

step "install into $tmp/prefix"
"$VELLIX_CMAKE" --install "$VELLIX_BUILD_DIR" --prefix "$tmp/prefix" >"$tmp/install.log" \
    || { cat "$tmp/install.log"; exit 1; }

forms=$(find "$VELLIX_INCLUDE_FORMS_DIR" -name 'form*.cpp' | sort | tr '\n' ';')
[ -n "$forms" ] || { echo "no include form sources in $VELLIX_INCLUDE_FORMS_DIR"; exit 1; }

# cmake_consumer PREFIX BUILD: configure with only the prefix path, build, run.
cmake_consumer() {
    local prefix=$1 build=$2
    "$VELLIX_CMAKE" -S "$here" -B "$build" -G "$VELLIX_GENERATOR" -DCMAKE_MAKE_PROGRAM="$VELLIX_MAKE_PROGRAM" \
        -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_BUILD_TYPE="$VELLIX_BUILD_TYPE" \
        -DCMAKE_CXX_FLAGS="$VELLIX_CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$VELLIX_LDFLAGS" \
        -DCMAKE_PREFIX_PATH="$prefix" -DVELLIX_INCLUDE_FORM_SOURCES="$forms" >"$build.log" 2>&1 \
        || { cat "$build.log"; return 1; }
    "$VELLIX_CMAKE" --build "$build" >>"$build.log" 2>&1 || { cat "$build.log"; return 1; }
    "$build/consumer" "$VELLIX_FIXTURE" "$VELLIX_FIXTURE_TEXT"
}

step "CMake consumer"
cmake_consumer "$tmp/prefix" "$tmp/cmake-consumer"

# Nothing may point into the old prefix: configure a new consumer against the moved one.
mv "$tmp/prefix" "$tmp/moved"
prefix=$tmp/moved
step "CMake consumer of the moved prefix"
cmake_consumer "$prefix" "$tmp/cmake-consumer-moved"

step "pkg-config consumer"
export PKG_CONFIG_PATH="$prefix/$VELLIX_LIBDIR/pkgconfig"
version=$(pkg-config --modversion vellixwidgets)
IFS=';' read -r -a form_files <<<"$forms"
# shellcheck disable=SC2046 # pkg-config's words are separate arguments
"$CXX" -std=c++17 $VELLIX_CXXFLAGS -o "$tmp/pkgconfig-consumer" "$here/consumer.cpp" "${form_files[@]}" \
    -DVELLIX_PACKAGE_VERSION="\"$version\"" $(pkg-config --cflags --libs vellixwidgets) $VELLIX_LDFLAGS
# No rpath from pkg-config: the loader finds the prefix's libraries as a user's would. The
# engine needs nothing here; the core's own rpath finds it.
LD_LIBRARY_PATH="$prefix/$VELLIX_LIBDIR" "$tmp/pkgconfig-consumer" "$VELLIX_FIXTURE" "$VELLIX_FIXTURE_TEXT"

step "QImageReader through the installed plug-in"
# shellcheck disable=SC2046
"$CXX" -std=c++17 $VELLIX_CXXFLAGS -o "$tmp/imagereader" "$here/imagereader.cpp" \
    $(pkg-config --cflags --libs Qt6Gui) $VELLIX_LDFLAGS
plugin=$prefix/$VELLIX_PLUGINDIR/libvellix_imageformat.so
[ -f "$plugin" ] || { echo "no plug-in at $plugin"; exit 1; }
QT_PLUGIN_PATH="$(dirname "$(dirname "$plugin")")" "$tmp/imagereader" "$VELLIX_FIXTURE" "$plugin"

step "qmllint of an application's QML against the installed module"
# The categories that tools/qmllint raises for the module's own files.
"$VELLIX_QMLLINT" -I "$prefix/$VELLIX_QMLDIR" \
    --property warning --type warning --import warning --unqualified warning \
    --deprecated warning --signal warning --alias warning --required warning \
    --inheritance-cycle warning --with warning --deferred-property-id warning \
    --unused-imports warning --multiline-strings warning --plugin warning \
    "$here/components.qml" "$here/page.qml"

step "a QML program with only the import path shows a page"
# shellcheck disable=SC2046
"$CXX" -std=c++17 -fPIC $VELLIX_CXXFLAGS -o "$tmp/qmlpage" "$here/qmlpage.cpp" \
    $(pkg-config --cflags --libs Qt6Quick Qt6Qml Qt6Gui) $VELLIX_LDFLAGS
# Neither the plug-in nor the module through the environment. The framework's pixmap store and
# scene graph keep the last page until exit, which LeakSanitizer would report.
noenv=(env -u QT_PLUGIN_PATH -u QML_IMPORT_PATH -u QML2_IMPORT_PATH -u LD_LIBRARY_PATH
       "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0")
"${noenv[@]}" "$tmp/qmlpage" "$prefix/$VELLIX_QMLDIR" "$here/page.qml" "$VELLIX_FIXTURE" "$plugin"

step "without its image plug-in the page says so"
mv "$plugin" "$tmp/plugin-aside.so"
"${noenv[@]}" "$tmp/qmlpage" --expect-missing-plugin "$prefix/$VELLIX_QMLDIR" "$here/page.qml" \
    "$VELLIX_FIXTURE"
mv "$tmp/plugin-aside.so" "$plugin"

if [ -f "$VELLIX_BUILD_DIR/docs/html/index.html" ]; then
    step "the installed QML reference describes every type of the module"
    reference=$prefix/$VELLIX_DOCDIR/html/qmltypes.html
    [ -f "$reference" ] || { echo "no QML reference at $reference"; exit 1; }
    module=$prefix/$VELLIX_QMLDIR/Vellix/Quick
    types=$({ grep -o '"Vellix\.Quick/[A-Za-z]*' "$module/plugins.qmltypes" | sed 's|.*/||'
              grep -E '^[A-Za-z]+ [0-9]+\.[0-9]+ ' "$module/qmldir" | cut -d' ' -f1; } | sort -u)
    [ -n "$types" ] || { echo "no types in the installed module"; exit 1; }
    for type in $types; do
        grep -q "id=\"qml-$type\"" "$reference" || { echo "the QML reference lacks $type"; exit 1; }
    done
    echo "$(wc -w <<<"$types") types described"
fi

step "all consumers passed"
