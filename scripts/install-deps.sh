#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test Varkona.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools libqt6svg6-dev libgl-dev
  libfftw3-dev libsndfile1-dev libsamplerate0-dev
  portaudio19-dev libpulse-dev libasound2-dev libasound2-plugins alsa-utils
  libhamlib-dev libhamlib-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-format clang-tidy clang-14 libclang-rt-14-dev
  pulseaudio pulseaudio-utils
  pipewire pipewire-pulse wireplumber dbus-daemon
  socat sox
  wsjtx  # udp_daemon, the WSJT-X UDP reference server the tests talk to
  tshark
  nlohmann-json3-dev
  libmosquitto-dev mosquitto mosquitto-clients
  xvfb xauth x11-utils xdotool imagemagick
  desktop-file-utils appstream groff-base man-db lintian dpkg-dev file bash-completion
)

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  # Non-interactive: tshark's wireshark-common would otherwise ask whether
  # non-root users may capture (the default, no, is kept).
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
