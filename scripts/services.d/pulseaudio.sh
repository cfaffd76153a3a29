#!/usr/bin/env bash
# Sourced by scripts/test-services.sh: starts a private PulseAudio server whose
# default sink is a null sink and whose default source is that sink's monitor,
# so what the program plays comes back into its capture (about 0.2 s later).
# Exports PULSE_SERVER (the ALSA "pulse"/"default" devices reach the server
# through it) and VARKONA_SOUND_SERVER=1 for the tests that need it.
# Standalone: `source scripts/services.d/pulseaudio.sh` (VARKONA_RUN_DIR may be
# unset; a temporary folder is used).

varkona_start_pulseaudio() {
  command -v pulseaudio >/dev/null 2>&1 || { echo "pulseaudio: not installed, the sound tests will fail" >&2; return 0; }
  local run="${VARKONA_RUN_DIR:-$(mktemp -d /tmp/varkona-pulse.XXXXXX)}/pulse"
  mkdir -p -m 700 "$run/xdg"
  local env=(env -u PULSE_SERVER XDG_RUNTIME_DIR="$run/xdg" HOME="$run")
  if ! "${env[@]}" pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit=yes -n \
      --log-target="file:$run/pulse.log" \
      --load="module-native-protocol-unix auth-anonymous=1 socket=$run/native" \
      --load="module-null-sink sink_name=vk_sink rate=11025 channels=1 format=s16le" \
      >/dev/null 2>&1; then
    echo "pulseaudio: failed to start (see $run/pulse.log), the sound tests will fail" >&2
    return 0
  fi
  export PULSE_SERVER="unix:$run/native"
  local i
  for i in $(seq 1 50); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  pactl set-default-sink vk_sink >/dev/null 2>&1 || true
  pactl set-default-source vk_sink.monitor >/dev/null 2>&1 || true
  # A silent keeper stream stops the idle null sink from working in 2 s steps.
  setsid pacat --playback --raw --rate=11025 --channels=1 --format=s16le --latency-msec=20 \
    -d vk_sink /dev/zero >/dev/null 2>&1 &
  local keeper=$!
  sleep 1
  export VARKONA_SOUND_SERVER=1
  local pidfile="$run/xdg/pulse/pid"
  VARKONA_SERVICE_STOPS+=("kill $keeper 2>/dev/null; [ -f $pidfile ] && kill \$(cat $pidfile) 2>/dev/null")
}

VARKONA_SERVICE_STOPS=("${VARKONA_SERVICE_STOPS[@]+"${VARKONA_SERVICE_STOPS[@]}"}")
varkona_start_pulseaudio
