#!/usr/bin/env bash
# Installs what is missing, builds the game and opens it in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
cmake -S . -B build -G Ninja
cmake --build build
exec build/mallday "$@"
