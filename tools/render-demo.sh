#!/usr/bin/env bash
# The main job's demo renders: the demo signal through the effect with the transport playing at 120 BPM, every
# band compressing. First linked in, which also reads each band's gain reduction and can switch on the master
# limiter (a setting hosts don't see), then through the built VST 3 bundle and the VST 2.4 library, the way hosts
# load them. Writes demo-out.wav, demo-out-vst3.wav and demo-out-vst2.wav into FOLDER.
#
#   bash tools/render-demo.sh OXR-RENDER FOLDER
#
# The effect remembers a preset folder for the user who runs it and makes its preset folders there, the first
# time it runs. The main job is no user's session, and may run as root: the renders get a home, configuration and
# data folders of their own in FOLDER/demo-home, so nothing is made or remembered outside FOLDER, whoever runs them.
set -euo pipefail
render=$1
folder=$(cd "$2" && pwd)

home="$folder/demo-home"
mkdir -p "$home"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_DATA_DIRS="$home/share"
export XDG_DESKTOP_DIR="$home/Desktop"

settings=(-s "B1 Treshold=-20" -s "B1 Ratio=4" -s "B2 Treshold=-20" -s "B2 Ratio=4"
          -s "B3 Treshold=-24" -s "B3 Ratio=4" -s "B4 Treshold=-24" -s "B4 Ratio=4")
echo "== The demo signal through the effect"
"$render" --format inproc -o "$folder/demo-out.wav" "${settings[@]}" -s "OUTPUT GAIN=+6dB" -s "Master Limter=on"
echo "== The same through the VST 3 bundle, and the defaults through the VST 2.4 library"
"$render" --format vst3 -o "$folder/demo-out-vst3.wav" "${settings[@]}"
"$render" --format vst2 -o "$folder/demo-out-vst2.wav"
