#!/usr/bin/env bash
# The main job: installs what is missing, builds the optimised release (the plug-in, oxr-render and the
# benchmarks) and renders the demo signal through the effect in every format. Building and running the tests is
# the test command's job (tools/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/check-folder.sh
bash tools/setup.sh

jobs=$(nproc)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DNORIX_BUILD_TESTS=OFF -DNORIX_WERROR=ON >/dev/null
cmake --build build/release -j "$jobs"

# The demo signal through the effect in every format, into build/release (tools/render-demo.sh), with folders of
# its own there for what the effect remembers for its user.
bash tools/render-demo.sh build/release/host/oxr-render build/release
