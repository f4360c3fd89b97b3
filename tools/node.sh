# shellcheck shell=bash
# Sourced: node for the WASI module and the page's tests. Only defines
# functions.
#
#   source tools/node.sh
#   wasi_runner [ROOT]         # the path of the WASI module's runner for node
#   node18_unpack DIR          # Debian 12's own node 18: DIR/node runs it
#   web_node_modules           # the page tests' npm packages

# wasi_runner [ROOT]: the runner in the source tree ROOT (by default this
# one), which the release ships beside the module.
wasi_runner() {
  echo "${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}/web/wasi-run.mjs"
}

# web_node_modules: the page tests' npm packages into web/node_modules, as
# the lock file pins them; none may download a browser of its own.
web_node_modules() {
  (cd "$(dirname "${BASH_SOURCE[0]}")/../web" && \
    PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund)
}

# node18_unpack DIR: Debian 12's own node 18, the oldest the runner
# supports. Debian's nodejs would replace this machine's node, so its
# packages are downloaded (with the apt configuration in APT_CONFIG, if set)
# and unpacked into DIR/root, beside it; their libraries are the node18
# group of tools/packages.sh. Its built-in modules are read from
# /usr/share/nodejs: DIR/node lays the unpacked /usr/share over the real one
# in a mount namespace of the run's own.
node18_unpack() {
  local dir version libnode deb multiarch
  dir="$(mkdir -p "$1" && cd "$1" && pwd)" || return 1
  version="$(apt-cache madison nodejs | awk -F' *[|] *' '$2 ~ /[+]dfsg/ { print $2; exit }')"
  libnode="$(apt-cache show "nodejs=$version" 2>/dev/null |
    sed -n 's/^Depends:.*\(libnode[0-9]*\) .*/\1/p' | head -n 1)"
  if [ -z "$version" ] || [ -z "$libnode" ]; then
    echo "node18: no Debian nodejs in the package lists" >&2
    return 1
  fi
  mkdir -p "$dir/debs"
  (cd "$dir/debs" && apt-get -q -o APT::Sandbox::User=root download "nodejs=$version" \
    "$libnode=$version" node-cjs-module-lexer node-acorn node-undici) >"$dir/download.log" 2>&1 ||
    { cat "$dir/download.log" >&2; echo "node18: could not download nodejs $version" >&2; return 1; }
  for deb in "$dir"/debs/*.deb; do
    dpkg-deb -x "$deb" "$dir/root"
  done
  multiarch="$(gcc -dumpmachine)"
  # As root, or in a user namespace of its own (kernel 5.11 or later) when not.
  cat >"$dir/node" <<SCRIPT
#!/bin/sh
userns=
[ "\$(id -u)" = 0 ] || userns=--map-root-user
exec unshare --mount \$userns sh -c 'mount -t overlay overlay -o "lowerdir=\$0/usr/share:/usr/share" /usr/share &&
  LD_LIBRARY_PATH="\$0/usr/lib/$multiarch" exec "\$0/usr/bin/nodejs" "\$@"' "$dir/root" "\$@"
SCRIPT
  chmod +x "$dir/node"
  "$dir/node" --version >/dev/null || { echo "node18: $dir/node does not run" >&2; return 1; }
}
