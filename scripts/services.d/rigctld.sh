#!/usr/bin/env bash
# Sourced by scripts/test-services.sh: starts Hamlib's rigctld with the dummy
# rig (model 1, PTT through the rig) on 127.0.0.1 and exports its address as
# VARKONA_RIGCTLD=127.0.0.1:PORT for the kamrig tests. The port is the first
# free one from VARKONA_RIGCTLD_PORT (default 45320) on.
# Standalone: `source scripts/services.d/rigctld.sh`.

# shellcheck source=scripts/service-ports.sh
source "$(dirname "${BASH_SOURCE[0]}")/../service-ports.sh"

varkona_start_rigctld() {
  command -v rigctld >/dev/null 2>&1 || { echo "rigctld: not installed, kamrig tests skip" >&2; return 0; }
  local port
  port=$(varkona_free_port "${VARKONA_RIGCTLD_PORT:-45320}")
  rigctld -m 1 -P RIG -T 127.0.0.1 -t "$port" >/dev/null 2>&1 &
  local pid=$!
  if ! varkona_wait_port "$port" "$pid"; then
    echo "rigctld: failed to start on port $port, kamrig tests skip" >&2
    return 0
  fi
  export VARKONA_RIGCTLD="127.0.0.1:$port"
  VARKONA_SERVICE_STOPS+=("kill $pid 2>/dev/null")
}
varkona_start_rigctld
