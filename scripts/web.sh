#!/usr/bin/env bash
# The browser build. `scripts/web.sh` installs what is missing, builds SDL2, Bullet and SQLite
# for WebAssembly from their Debian sources (once per version, in a cache outside the checkout)
# and the game into build-web/; `scripts/web.sh serve [--port N]` then serves the page on
# 127.0.0.1 and prints its URL.
set -euo pipefail
# The whole script is one block, read before it runs: editing or updating it mid-run is safe.
{
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CONTORT_WEB_BUILD_DIR:-$here/build-web}"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/contort-web"
jobs="${CONTORT_WEB_JOBS:-$(nproc 2>/dev/null || echo 2)}"

say() { echo "web.sh: $*"; }
die() { echo "web.sh: $*" >&2; exit 1; }

if [ "${1:-}" = "serve" ]; then
  shift
  port=8080
  while [ $# -gt 0 ]; do
    case "$1" in
      --port) [ $# -ge 2 ] || die "--port needs a number"; port="$2"; shift 2 ;;
      --port=*) port="${1#--port=}"; shift ;;
      *) die "serve: unknown option \"$1\" (serve [--port N])" ;;
    esac
  done
  case "$port" in ''|*[!0-9]*) die "--port: \"$port\" is not a port number" ;; esac
  [ -f "$build/site/index.html" ] || die "no page in $build/site: run scripts/web.sh first"
  exec node "$here/web/tools/serve.js" --root "$build/site" --port "$port"
fi
[ $# -eq 0 ] || die "unknown argument \"$1\" (scripts/web.sh [serve [--port N]])"

# --- what the build needs from Debian ------------------------------------------------------
"$here/scripts/deps.sh"
. "$here/scripts/install-missing.sh"
install_missing web.sh emscripten node-acorn chromium-headless-shell tcl dpkg-dev binaryen
# emscripten's optimiser loads acorn from Debian's node module folder.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# --- the libraries, from Debian sources, keyed by version ----------------------------------
version_of() { dpkg-query -W -f='${Version}' "$1"; }
sdl_version="$(version_of libsdl2-dev)"
bullet_version="$(version_of libbullet-dev)"
sqlite_version="$(version_of libsqlite3-dev)"
sdl_dir="$cache/sdl2-$sdl_version"
bullet_dir="$cache/bullet-$bullet_version"
sqlite_dir="$cache/sqlite-$sqlite_version"
mkdir -p "$cache"

# A source list of our own, so the machine's apt configuration is left as it is.
apt_opts=()
fetch_source() {  # package version destination
  local work="$cache/apt"
  if [ ${#apt_opts[@]} -eq 0 ]; then
    local codename
    codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
    mkdir -p "$work/sources" "$work/lists/partial" "$work/cache/archives/partial"
    cat >"$work/sources/contort-src.sources" <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $codename-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    apt_opts=(-o "APT::Sandbox::User=$(id -un)" -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$work/sources"
              -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache")
    say "reading the Debian source index"
    apt-get "${apt_opts[@]}" update -q >/dev/null
  fi
  rm -rf "$3.src" && mkdir -p "$3.src"
  (cd "$3.src" && apt-get "${apt_opts[@]}" source -q "$1=$2" >/dev/null) || die "cannot fetch the Debian source of $1 $2"
}
source_tree() {  # the one folder apt-get source unpacked
  find "$1.src" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

started=$SECONDS
if [ ! -f "$sdl_dir/done" ]; then
  say "building SDL2 $sdl_version for the web"
  fetch_source libsdl2 "$sdl_version" "$sdl_dir"
  src="$(source_tree "$sdl_dir")"
  rm -rf "$sdl_dir"
  emcmake cmake -S "$src" -B "$sdl_dir.build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sdl_dir" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF >"$sdl_dir.log" 2>&1 ||
    die "SDL2 configure failed (see $sdl_dir.log)"
  cmake --build "$sdl_dir.build" -j "$jobs" >>"$sdl_dir.log" 2>&1 && cmake --install "$sdl_dir.build" >>"$sdl_dir.log" 2>&1 ||
    die "SDL2 build failed (see $sdl_dir.log)"
  rm -rf "$sdl_dir.src" "$sdl_dir.build"
  touch "$sdl_dir/done"
fi
if [ ! -f "$bullet_dir/done" ]; then
  say "building Bullet $bullet_version (collision and math) for the web"
  fetch_source bullet "$bullet_version" "$bullet_dir"
  src="$(source_tree "$bullet_dir")"
  rm -rf "$bullet_dir"
  emcmake cmake -S "$src" -B "$bullet_dir.build" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DUSE_DOUBLE_PRECISION=OFF -DINSTALL_LIBS=OFF >"$bullet_dir.log" 2>&1 ||
    die "Bullet configure failed (see $bullet_dir.log)"
  cmake --build "$bullet_dir.build" -j "$jobs" --target BulletCollision LinearMath >>"$bullet_dir.log" 2>&1 ||
    die "Bullet build failed (see $bullet_dir.log)"
  mkdir -p "$bullet_dir/lib" "$bullet_dir/include/bullet"
  find "$bullet_dir.build" -name 'libBulletCollision.a' -exec cp {} "$bullet_dir/lib/" \;
  find "$bullet_dir.build" -name 'libLinearMath.a' -exec cp {} "$bullet_dir/lib/" \;
  (cd "$src/src" && find . -name '*.h' -exec cp --parents {} "$bullet_dir/include/bullet/" \;)
  rm -rf "$bullet_dir.src" "$bullet_dir.build"
  touch "$bullet_dir/done"
fi
if [ ! -f "$sqlite_dir/done" ]; then
  say "building SQLite $sqlite_version for the web"
  fetch_source sqlite3 "$sqlite_version" "$sqlite_dir"
  src="$(source_tree "$sqlite_dir")"
  rm -rf "$sqlite_dir" && mkdir -p "$sqlite_dir/lib" "$sqlite_dir/include" "$sqlite_dir.build"
  # The single-file amalgamation is made by the source tree's own (native) tools.
  (cd "$sqlite_dir.build" && "$src/configure" >"$sqlite_dir.log" 2>&1 && make sqlite3.c >>"$sqlite_dir.log" 2>&1) ||
    die "SQLite amalgamation failed (see $sqlite_dir.log)"
  emcc -O2 -c "$sqlite_dir.build/sqlite3.c" -o "$sqlite_dir.build/sqlite3.o" -DSQLITE_THREADSAFE=0 \
    -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_OMIT_WAL >>"$sqlite_dir.log" 2>&1 || die "SQLite build failed (see $sqlite_dir.log)"
  emar rcs "$sqlite_dir/lib/libsqlite3.a" "$sqlite_dir.build/sqlite3.o"
  cp "$sqlite_dir.build/sqlite3.h" "$sqlite_dir/include/"
  rm -rf "$sqlite_dir.src" "$sqlite_dir.build"
  touch "$sqlite_dir/done"
fi
if [ $((SECONDS - started)) -gt 1 ]; then say "libraries built in $((SECONDS - started)) s"; fi

# --- the game ------------------------------------------------------------------------------
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  emcmake cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCONTORT_TESTS=OFF -DCONTORT_BENCH=OFF \
    -DCONTORT_WEB_SDL2="$sdl_dir" -DCONTORT_WEB_BULLET="$bullet_dir" -DCONTORT_WEB_SQLITE="$sqlite_dir"
else
  cmake -S "$here" -B "$build" -DCONTORT_WEB_SDL2="$sdl_dir" -DCONTORT_WEB_BULLET="$bullet_dir" \
    -DCONTORT_WEB_SQLITE="$sqlite_dir" >/dev/null
fi
cmake --build "$build" -j "$jobs" --target contort_site
say "the page is in $build/site (scripts/web.sh serve)"
exit 0
}
