#!/bin/sh
# Installs what is missing, builds with address and undefined-behaviour sanitizers, runs every test.
set -eu
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON
cmake --build build-test
ctest --test-dir build-test --output-on-failure -j "$(nproc)"
# The level reader's fuzz target under libFuzzer needs clang (the gcc build above only replays
# its corpus): a sanitizer build of that one target, then its timed fuzzing session.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DVELMORA_SANITIZE=ON -DVELMORA_BENCH=OFF
cmake --build build-fuzz --target velmora_fuzz_level_format
ctest --test-dir build-fuzz --output-on-failure -R '^fuzz/'
