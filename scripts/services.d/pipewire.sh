#!/usr/bin/env bash
# Sourced by scripts/test-services.sh: starts a private PipeWire with its
# session manager and its PulseAudio service (a private D-Bus session bus for
# the session manager), so the sound-server tests run against PipeWire too.
# Exports VARKONA_PIPEWIRE_SERVER (the PulseAudio socket of it); the tests
# point PULSE_SERVER there themselves. Standalone:
# `source scripts/services.d/pipewire.sh`.

varkona_start_pipewire() {
  local p
  for p in pipewire wireplumber pipewire-pulse dbus-daemon pactl; do
    command -v "$p" >/dev/null 2>&1 || { echo "pipewire: $p not installed, the PipeWire sound tests will fail" >&2; return 0; }
  done
  local run="${VARKONA_RUN_DIR:-$(mktemp -d /tmp/varkona-pipewire.XXXXXX)}/pipewire"
  mkdir -p -m 700 "$run/xdg"
  local bus
  bus=$(env HOME="$run" dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$run/dbus.pid" | head -1)
  if [ -z "$bus" ]; then
    echo "pipewire: no D-Bus session bus, the PipeWire sound tests will fail" >&2
    return 0
  fi
  local env=(env -u PULSE_SERVER XDG_RUNTIME_DIR="$run/xdg" HOME="$run" DBUS_SESSION_BUS_ADDRESS="$bus")
  local pids=()
  "${env[@]}" setsid pipewire >"$run/pipewire.log" 2>&1 &
  pids+=($!)
  sleep 0.5
  "${env[@]}" setsid wireplumber >"$run/wireplumber.log" 2>&1 &
  pids+=($!)
  "${env[@]}" setsid pipewire-pulse >"$run/pipewire-pulse.log" 2>&1 &
  pids+=($!)
  local server="unix:$run/xdg/pulse/native" i ok=0
  for i in $(seq 1 50); do
    if PULSE_SERVER="$server" pactl info >/dev/null 2>&1; then ok=1; break; fi
    sleep 0.1
  done
  VARKONA_SERVICE_STOPS+=("kill ${pids[*]} \$(cat $run/dbus.pid) 2>/dev/null")
  if [ "$ok" != 1 ]; then
    echo "pipewire: failed to start (see $run/*.log), the PipeWire sound tests will fail" >&2
    return 0
  fi
  sleep 1  # the session manager settles
  export VARKONA_PIPEWIRE_SERVER="$server"
}

VARKONA_SERVICE_STOPS=("${VARKONA_SERVICE_STOPS[@]+"${VARKONA_SERVICE_STOPS[@]}"}")
varkona_start_pipewire
