#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it with an example task.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/src/main/divere ]; then
  exec build/src/main/divere examples/binary-increment.nma "$@"
fi
exec build/src/cli/divere-cli run examples/binary-increment.nma "$@"
