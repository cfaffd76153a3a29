#!/usr/bin/env bash
# Sourced by scripts/test-services.sh: starts Hamlib's rigctld with the dummy
# rig (model 1, PTT through the rig) on 127.0.0.1 and exports its address as
# VARKONA_RIGCTLD=127.0.0.1:PORT for the kamrig tests. The port is the first
# free one from VARKONA_RIGCTLD_PORT (default 45320) on.
# Standalone: `source scripts/services.d/rigctld.sh`.

varkona_start_rigctld() {
  command -v rigctld >/dev/null 2>&1 || { echo "rigctld: not installed, kamrig tests skip" >&2; return 0; }
  local port=${VARKONA_RIGCTLD_PORT:-45320} last i
  last=$((port + 20))
  while [ "$port" -le "$last" ] && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
    port=$((port + 1))
  done
  rigctld -m 1 -P RIG -T 127.0.0.1 -t "$port" >/dev/null 2>&1 &
  local pid=$!
  for i in $(seq 1 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "rigctld: failed to start on port $port, kamrig tests skip" >&2
    return 0
  fi
  export VARKONA_RIGCTLD="127.0.0.1:$port"
  VARKONA_SERVICE_STOPS+=("kill $pid 2>/dev/null")
}
varkona_start_rigctld
