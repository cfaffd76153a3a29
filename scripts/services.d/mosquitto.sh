#!/usr/bin/env bash
# Sourced by scripts/test-services.sh: starts a mosquitto broker on 127.0.0.1
# (anonymous, no persistence) and exports its address as
# VARKONA_MQTT=127.0.0.1:PORT for the publishing tests. The port is the first
# free one from VARKONA_MQTT_PORT (default 45380) on.
# Standalone: `source scripts/services.d/mosquitto.sh`.

varkona_start_mosquitto() {
  command -v mosquitto >/dev/null 2>&1 || { echo "mosquitto: not installed, MQTT tests skip" >&2; return 0; }
  local port=${VARKONA_MQTT_PORT:-45380} last i dir conf
  last=$((port + 20))
  while [ "$port" -le "$last" ] && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
    port=$((port + 1))
  done
  dir=${VARKONA_RUN_DIR:-$(mktemp -d /tmp/varkona-mqtt.XXXXXX)}
  conf="$dir/mosquitto.conf"
  printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$port" >"$conf"
  mosquitto -c "$conf" >/dev/null 2>&1 &
  local pid=$!
  for i in $(seq 1 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "mosquitto: failed to start on port $port, MQTT tests skip" >&2
    return 0
  fi
  export VARKONA_MQTT="127.0.0.1:$port"
  VARKONA_SERVICE_STOPS+=("kill $pid 2>/dev/null")
}
varkona_start_mosquitto
