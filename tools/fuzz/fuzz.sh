#!/usr/bin/env bash
# Fuzzes one reader for a while with libFuzzer (clang, ASan + UBSan).
#   tools/fuzz/fuzz.sh <name> [seconds]     e.g. tools/fuzz/fuzz.sh string_table 600
# New inputs that grow coverage go to build/fuzz-corpus/<name>; a crash is written
# as crash-* in the current folder: copy it into tools/fuzz/corpus/<name>/ once fixed.
set -euo pipefail
cd "$(dirname "$0")/../.."
name=${1:?usage: tools/fuzz/fuzz.sh <name> [seconds]}
seconds=${2:-600}
source tools/deps.sh
ensure_packages clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -Wno-dev \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVIK_SANITIZE=ON -DZORVIK_FUZZ=ON -DZORVIK_TESTS=OFF >/dev/null
cmake --build build/fuzz --target "${name}_fuzz"
mkdir -p "build/fuzz-corpus/$name"
build/fuzz/tools/fuzz/"${name}_fuzz" -max_total_time="$seconds" -max_len=65536 -malloc_limit_mb=256 \
  "build/fuzz-corpus/$name" "tools/fuzz/corpus/$name"
