#!/usr/bin/env bash
# Makes the pictures of docs/user-guide.md: the window on a virtual screen
# (Xvfb), decoding a recording of a busy band made with varkona-cli and sox.
#
#   bash scripts/screenshots.sh [BUILD_DIR [SHOTS]]
#
# SHOTS "contrast" makes only the waterfall-contrast pictures, "transmit" only the
# transmit pane's, "operator" only the guide's first-contact pictures at 1024x600,
# 1366x768 and 1920x1080 (default: all).
# SCREENSHOT_DISPLAY chooses the virtual screen's display (default :77).
# BUILD_DIR is a configured build tree holding the programs (default:
# build/test, as scripts/test.sh leaves it; built here when missing).
# Writes docs/images/*.png. Needs Xvfb, ImageMagick's `import`, sox and xdotool; as root
# it installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build/test}
shots=${2:-all}
out=$root/docs/images

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v import >/dev/null || need+=(imagemagick)
command -v sox >/dev/null || need+=(sox)
command -v xdotool >/dev/null || need+=(xdotool)
if ((${#need[@]})); then
    if [[ $(id -u) -eq 0 ]]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}"
    else
        echo "screenshots: please install ${need[*]} (apt-get install ${need[*]})" >&2
        exit 1
    fi
fi

if [[ ! -x $build/src/app/ui/varkona || ! -x $build/src/cli/varkona-cli ]]; then
    if [[ ! -f $build/CMakeCache.txt ]]; then
        cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    fi
    cmake --build "$build" --target varkona varkona-cli
fi
varkona=$(realpath "$build/src/app/ui/varkona")
cli=$(realpath "$build/src/cli/varkona-cli")

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A busy band: five stations at different levels and modes over white noise.
rate=11025
text="CQ CQ CQ de DL1ABC DL1ABC DL1ABC pse k. The rig here is a small transceiver at 20 W into a dipole, \
the weather is cold and clear. Name is Hans, QTH near Hamburg. How copy? "
station() { # mode freq gain name
    "$cli" encode --mode "$1" --freq "$2" --rate $rate --text "$text$text" "$work/$4.raw.wav" >/dev/null
    sox -q "$work/$4.raw.wav" "$work/$4.wav" vol "$3" pad 0."$RANDOM" trim 0 40
}
station bpsk31 600 0.30 a
station bpsk31 1000 0.20 b
station bpsk63 1500 0.08 c
station qpsk31 1900 0.15 d
station bpsk31 2350 0.05 e
sox -q -n -r $rate -c 1 -b 16 "$work/noise.wav" synth 40 whitenoise vol 0.06
sox -q -m "$work"/{a,b,c,d,e,noise}.wav -b 16 "$work/busy.wav" norm -3

display=${SCREENSHOT_DISPLAY:-:77}
start_screen() { # WIDTHxHEIGHT
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    Xvfb $display -screen 0 "${1}x24" -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    sleep 1
}

# A station that has been set up before: own call, a window filling the screen.
settings() { # width height span
    cat >"$work/home/.config/varkona/Varkona.ini" <<EOF
[Station]
Call=DK0VK
Name=Vera
QTH=Bremen
[Misc]
FirstStartDone=1
[Window]
PosX=0
PosY=0
Width=$1
Height=$(($2 - 30))
WaterfallSpan=$3
EOF
}

# Runs the window for a while, then photographs the screen.
shoot() { # seconds file [varkona args...]
    local seconds=$1 file=$2
    shift 2
    HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
        DISPLAY=$display QT_QPA_PLATFORM=xcb "$varkona" "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep "$seconds"
    DISPLAY=$display import -window root "$out/$file"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "screenshots: $out/$file"
}

mkdir -p "$out"
fresh_home() {
    rm -rf "$work/home"
    mkdir -p "$work/home/.config/varkona" "$work/home/.local/share"
}

# Opens a menu item of the running window by its keys, e.g. "alt+v b Return".
menu_keys() { # window-title keys...
    local title=$1
    shift
    local window
    window=$(DISPLAY=$display xdotool search --sync --limit 1 --name "$title")
    DISPLAY=$display xdotool windowfocus --sync "$window" key --delay 300 "$@"
}

# The guide's first contact, on the three screen sizes the window is made for: the first start
# without a sound card (the real card is missing on the virtual screen), the band activity
# panel open on a busy band, dual-channel mode, and the help window.
if [[ $shots == all || $shots == operator ]]; then
for screen in 1024x600 1366x768 1920x1080; do
    w=${screen%x*} h=${screen#*x}
    start_screen "$screen"
    fresh_home
    # No sound server and no card: PortAudio finds no input.
    PULSE_SERVER=unix:/nonexistent AUDIODEV=null shoot 5 "no-audio-$screen.png"

    for shot in band-activity dual help; do
        fresh_home
        settings "$w" "$h" 1
        if [[ $shot == dual ]]; then
            sed -i 's/^FirstStartDone=1$/FirstStartDone=1\nSecondRxChannel=1/' \
                "$work/home/.config/varkona/Varkona.ini"
        fi
        HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
            DISPLAY=$display QT_QPA_PLATFORM=xcb "$varkona" --input "$work/busy.wav" >/dev/null 2>&1 &
        pid=$!
        sleep 3
        case $shot in
        band-activity) menu_keys "DK0VK - Varkona" alt+v b Return ;;
        help) menu_keys "DK0VK - Varkona" alt+h u ;;
        esac
        sleep 20
        DISPLAY=$display import -window root "$out/$shot-$screen.png"
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        echo "screenshots: $out/$shot-$screen.png"
    done
done
fi
if [[ $shots == operator ]]; then
    exit 0
fi

if [[ $shots == all ]]; then
for screen in 1366x768 1920x1080; do
    start_screen $screen
    fresh_home
    shoot 4 "first-start-$screen.png" --input "$work/busy.wav"
    w=${screen%x*} h=${screen#*x}
    fresh_home
    settings "$w" "$h" 0
    # Most of the 40 s recording, so the waterfall has filled (the end opens a box).
    shoot 36 "busy-band-$screen.png" --input "$work/busy.wav"
done

start_screen 1366x768
for span in 0:full 1:3khz 2:zoom2 3:zoom4; do
    fresh_home
    settings 1366 768 "${span%%:*}"
    shoot 12 "waterfall-${span#*:}.png" --input "$work/busy.wav"
done
fi

# Sending: a macro starts the transmission with two lines of text; a few
# seconds later part of it has gone out and the rest waits, marked.
if [[ $shots == all || $shots == transmit ]]; then
    start_screen 1366x768
    fresh_home
    settings 1366 768 1
    cat >>"$work/home/.config/varkona/Varkona.ini" <<EOF
TxPaneHeight=70
[Text]
F3Text=<TX>CQ CQ CQ de DK0VK DK0VK DK0VK pse k<CR>Name is Vera, QTH Bremen. The rig here is a small transceiver at 20 W into a dipole.<CR>
EOF
    HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
        DISPLAY=$display QT_QPA_PLATFORM=xcb "$varkona" --input "$work/busy.wav" \
        --output "$work/sent.wav" >/dev/null 2>&1 &
    pid=$!
    window=$(DISPLAY=$display xdotool search --sync --limit 1 --name "DK0VK - Varkona")
    sleep 3
    DISPLAY=$display xdotool windowfocus --sync "$window" key F3
    sleep 10
    DISPLAY=$display import -window root "$out/transmit-queue.png"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "screenshots: $out/transmit-queue.png"
fi
if [[ $shots == transmit ]]; then
    exit 0
fi

# A weak BPSK63 station, -9 dB in 3 kHz of white noise, with the automatic
# level and the default colours, then with the older fixed mapping and colours.
"$cli" encode --mode bpsk63 --freq 1500 --rate $rate --text "$text$text$text$text" \
    "$work/weak.raw.wav" >/dev/null
sox -q "$work/weak.raw.wav" "$work/weak.wav" vol 0.05 trim 1
rms() { sox "$1" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }
sox -q -n -r $rate -c 1 -b 16 "$work/white.wav" synth 40 whitenoise vol 0.1
# Noise power over the whole band for -9 dB in 3 kHz: S x 10^0.9 x (rate/2) / 3000.
gain=$(awk -v s="$(rms "$work/weak.wav")" -v n="$(rms "$work/white.wav")" -v r=$rate \
    'BEGIN {printf "%.6f", s * sqrt(10 ^ 0.9 * r / 2 / 3000) / n}')
sox -q -m -v 1 "$work/weak.wav" -v "$gain" "$work/white.wav" -b 16 "$work/weak-9db.wav" norm -3
# The station above, listening to the weak signal on 0-3 kHz; extra [Window] lines.
weak_settings() { # window-lines
    cat >"$work/home/.config/varkona/Varkona.ini" <<EOF
[Station]
Call=DK0VK
Name=Vera
QTH=Bremen
[Misc]
FirstStartDone=1
Mode=11
[Sound]
LastFq=1500
[Window]
PosX=0
PosY=0
Width=1366
Height=738
WaterfallSpan=1
$1
EOF
}
start_screen 1366x768
fresh_home
weak_settings ""
shoot 20 "waterfall-contrast.png" --input "$work/weak-9db.wav"
fresh_home
weak_settings "WaterfallAutoLevel=0
WaterfallRefLevel=-82
WaterfallRange=80"
{
    printf '[Palette]\n'
    i=0
    for c in 0 4194304 8388608 14221312 6067094 3062455 7070945 65535 13311; do
        printf 'PAL%d=%d\n' $i $c
        i=$((i + 1))
    done
} >>"$work/home/.config/varkona/Varkona.ini"
shoot 20 "waterfall-contrast-classic.png" --input "$work/weak-9db.wav"
