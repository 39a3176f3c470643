#!/usr/bin/env bash
# Installs what is missing, builds, then runs the program with the given arguments.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

"$here/scripts/ensure_deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j "$(nproc)"

if [ -x "$here/build/app/brovane" ]; then
    exec "$here/build/app/brovane" "$@"
fi
echo "Built the libraries; the program itself is not part of this build yet." >&2
