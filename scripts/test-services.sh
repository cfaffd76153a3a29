#!/usr/bin/env bash
# Sourced by scripts/test.sh: starts the services the tests talk to (each
# scripts/services.d/*.sh starts one) and arranges for them to stop at exit.
# Each service script appends its stop command to VARKONA_SERVICE_STOPS and
# exports its own variable when its service runs. VARKONA_TEST_SERVICES tells
# the tests that the services were meant to run, so a test whose service did
# not start fails instead of skipping.
VARKONA_RUN_DIR=$(mktemp -d /tmp/varkona-test.XXXXXX)
export VARKONA_RUN_DIR
export VARKONA_TEST_SERVICES=1
VARKONA_SERVICE_STOPS=()
for svc in "$(dirname "${BASH_SOURCE[0]}")"/services.d/*.sh; do
  [ -e "$svc" ] || continue
  # shellcheck source=/dev/null
  source "$svc"
done
varkona_stop_services() {
  local s
  for s in "${VARKONA_SERVICE_STOPS[@]}"; do eval "$s" || true; done
  rm -rf "$VARKONA_RUN_DIR"
}
trap varkona_stop_services EXIT
