#!/usr/bin/env bash
# The main job: installs what is missing, builds the optimised release (the plug-in, oxr-render and the
# benchmarks) and renders the demo signal through the effect in every format. Building and running the tests is
# the test command's job (tools/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

jobs=$(nproc)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DNORIX_BUILD_TESTS=OFF -DNORIX_WERROR=ON >/dev/null
cmake --build build/release -j "$jobs"

# The demo signal through the effect with the transport playing at 120 BPM, every band compressing. First linked
# in, which also reads each band's gain reduction and can switch on the master limiter (a setting hosts don't
# see), then through the built VST 3 bundle and the VST 2.4 library, the way hosts load them.
settings=(-s "B1 Treshold=-20" -s "B1 Ratio=4" -s "B2 Treshold=-20" -s "B2 Ratio=4"
          -s "B3 Treshold=-24" -s "B3 Ratio=4" -s "B4 Treshold=-24" -s "B4 Ratio=4")
echo "== The demo signal through the effect"
build/release/host/oxr-render --format inproc -o build/release/demo-out.wav "${settings[@]}" \
  -s "OUTPUT GAIN=+6dB" -s "Master Limter=on"
echo "== The same through the VST 3 bundle, and the defaults through the VST 2.4 library"
build/release/host/oxr-render --format vst3 -o build/release/demo-out-vst3.wav "${settings[@]}"
build/release/host/oxr-render --format vst2 -o build/release/demo-out-vst2.wav
