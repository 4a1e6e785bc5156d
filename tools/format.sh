#!/bin/sh
# Formats every C++ file of the tree with the committed .clang-format.
set -eu
cd "$(dirname "$0")/.."
git ls-files '*.h' '*.cpp' | xargs -r clang-format -i
