#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it with an example task.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/compiler-cache.sh
cmake -S . -B build -G Ninja "${launcher[@]}" >/dev/null
cmake --build build -j "$(nproc)"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display to show the window on; running the example task with the command-line runner instead." >&2
  exec build/src/cli/divere-cli run examples/binary-increment.nma
fi
exec build/src/main/divere examples/binary-increment.nma "$@"
