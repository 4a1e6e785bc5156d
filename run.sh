#!/bin/sh
# Installs what is missing, builds the game and starts it. Extra arguments go to the game.
set -eu
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target velmora
exec ./build/app/velmora "$@"
