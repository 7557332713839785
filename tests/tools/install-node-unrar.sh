#!/bin/sh
# Installs the independent RAR decoder the RAR tests cross-check against
# (npm package node-unrar-js), outside the source tree. The tests find it
# through NUVO_NODE_MODULES or this default prefix and skip without it.
set -eu
prefix=${NUVO_NODE_PREFIX:-"$HOME/.cache/nuvo-node"}
if ! command -v npm >/dev/null 2>&1; then
  echo "install-node-unrar: npm not found; the RAR cross-checks will be skipped" >&2
  exit 0
fi
if [ -f "$prefix/node_modules/node-unrar-js/package.json" ]; then
  exit 0
fi
mkdir -p "$prefix"
npm install --no-audit --no-fund --prefix "$prefix" node-unrar-js@2 >&2 || {
  echo "install-node-unrar: npm install failed; the RAR cross-checks will be skipped" >&2
  exit 0
}
