#!/usr/bin/env bash
# Installs what is missing, builds, lays out ./krev02 when it is not there, and starts Krev in it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target krev krev-install
if [ ! -d ./krev02 ]; then
  build/krev-install ./krev02
fi
cd ./krev02
exec ../build/krev
