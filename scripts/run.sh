#!/usr/bin/env bash
# Installs what is needed, builds Varkona and starts the terminal window.
# Arguments go to the program, e.g. `bash scripts/run.sh --input recording.wav`.
# Without a display it says so and shows the command-line codec instead:
# a sample text is sent as BPSK31 into a WAV file and decoded back.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARKONA_TESTS=OFF -DVARKONA_BENCH=OFF
cmake --build build/release -j "$(nproc)"

gui=build/release/src/app/ui/varkona
if [ -x "$gui" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec "$gui" "$@"
fi
if [ -x "$gui" ]; then
  echo "varkona: no display here; start it from a desktop session, or headless with: xvfb-run -a $gui $*" >&2
fi

cli=build/release/src/cli/varkona-cli
if [ ! -x "$cli" ]; then
  echo "varkona: nothing to run yet (the command-line codec is not built)" >&2
  exit 1
fi
out=${VARKONA_DEMO_WAV:-$(mktemp /tmp/varkona-demo.XXXXXX.wav)}
text=${1:-"CQ CQ CQ de VK0DEMO VK0DEMO pse k"}
case "$text" in -*) text="CQ CQ CQ de VK0DEMO VK0DEMO pse k" ;; esac
"$cli" encode --mode bpsk31 --freq 1000 --text "$text" "$out"
echo "varkona: sent \"$text\" as BPSK31 at 1000 Hz into $out; decoding it:"
"$cli" decode --mode bpsk31 --freq 1000 "$out"
echo
