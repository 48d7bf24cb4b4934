#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest.
source "$(dirname "${BASH_SOURCE[0]}")/scripts_common.sh"
ensure_packages
build_tree
cd "$BUILD"
ctest --output-on-failure -j2 "$@"
