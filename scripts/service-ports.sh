#!/usr/bin/env bash
# Sourced by the service scripts in scripts/services.d that listen on a
# loopback TCP port.

# Prints the first port from $1 on (up to 20 further) that nothing on
# 127.0.0.1 answers.
varkona_free_port() {
  local port=$1 last=$(($1 + 20))
  while [ "$port" -le "$last" ] && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
    port=$((port + 1))
  done
  echo "$port"
}

# Waits up to 5 s for 127.0.0.1:$1 to answer; fails when process $2 has gone.
varkona_wait_port() {
  local i
  for i in $(seq 1 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && break
    sleep 0.1
  done
  kill -0 "$2" 2>/dev/null
}
