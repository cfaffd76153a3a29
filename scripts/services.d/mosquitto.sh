#!/usr/bin/env bash
# Sourced by scripts/test-services.sh: starts a mosquitto broker on 127.0.0.1
# (anonymous, no persistence) and exports its address as
# VARKONA_MQTT=127.0.0.1:PORT for the publishing tests. The port is the first
# free one from VARKONA_MQTT_PORT (default 45380) on.
# Standalone: `source scripts/services.d/mosquitto.sh`.

# shellcheck source=scripts/service-ports.sh
source "$(dirname "${BASH_SOURCE[0]}")/../service-ports.sh"

varkona_start_mosquitto() {
  command -v mosquitto >/dev/null 2>&1 || { echo "mosquitto: not installed, MQTT tests skip" >&2; return 0; }
  local port dir conf
  port=$(varkona_free_port "${VARKONA_MQTT_PORT:-45380}")
  dir=${VARKONA_RUN_DIR:-$(mktemp -d /tmp/varkona-mqtt.XXXXXX)}
  conf="$dir/mosquitto.conf"
  printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$port" >"$conf"
  mosquitto -c "$conf" >/dev/null 2>&1 &
  local pid=$!
  if ! varkona_wait_port "$port" "$pid"; then
    echo "mosquitto: failed to start on port $port, MQTT tests skip" >&2
    return 0
  fi
  export VARKONA_MQTT="127.0.0.1:$port"
  VARKONA_SERVICE_STOPS+=("kill $pid 2>/dev/null")
}
varkona_start_mosquitto
