#!/usr/bin/env bash
# What each live display of sorvek costs in a real terminal: the same
# encryption (a plaintext file of printable lines, the default options, a
# password, the keystring and the fontstring) run once per display in an 80 x 25 tmux pane.
# For each display it prints the run's wall time (without the beep of 8
# clock ticks that ends every run) and the processor time of sorvek and of
# the tmux server that takes its output.
#
#     bench/display_cost.sh SORVEK [KIB [DISPLAYS [RUNS]]]
#
# With TERMINAL=xterm the runs are in xterm instead, in its VT340 mode on a
# virtual X server (Xvfb; keys typed with xdotool), where the plots are
# sixel images; the terminal's processor time is xterm's. TERMINAL=mlterm
# (sixel images too) and TERMINAL=kitty (its own images, software OpenGL)
# the same way.
#
# KIB is the plaintext size, or a list of sizes, each measured in turn
# (default 1024; "4096 16384 65536" for the three of the benchmark's
# figures, past 2^24 characters the last), DISPLAYS a list of display
# letters (default "P B S O K T"), RUNS the runs of each display (default 1;
# with more, in turns, the median of each figure is printed, and the wall
# time as a ratio to the median of B's when B is among them).
set -euo pipefail
sorvek=$(realpath "$1")
sizes=${2:-1024}
displays=${3:-"P B S O K T"}
runs=${4:-1}
keytext=$(realpath "$(dirname "$0")/../share/sorvek/keytext")

terminal=${TERMINAL:-tmux}
work=$(mktemp -d)
socket=display-cost-$$
tm() { env -u TMUX LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux -u -f /dev/null -L "$socket" "$@"; }
xserver=""
cleanup() {
    tm kill-server 2>/dev/null || true
    [ -n "$xserver" ] && kill "$xserver" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
if [ "$terminal" != tmux ]; then
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp </dev/null >/dev/null 2>&1 3>"$work/display" &
    xserver=$!
    until [ -s "$work/display" ]; do sleep 0.05; done
    export DISPLAY=":$(cat "$work/display")"
fi

cpuTicks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
now() { date +%s.%N; }

# Keys for xterm, in send-keys' words (Enter, or text).
xkeys() {
    for k in "$@"; do
        if [ "$k" = Enter ]; then xdotool key --delay 30 Return; else xdotool type --delay 30 -- "$k"; fi
    done
}

# The same run in xterm: all answers but the last typed before the clock
# starts, as typing there takes its time.
runOnceXterm() {
    local display=$1
    rm -f "$work/cipher.txt" "$work/pid"
    cat > "$work/run.sh" <<EOF
cd '$work'
export SORVEK_KEYTEXT_FILE='$keytext' LANG=C.UTF-8 LC_ALL=C.UTF-8
unset PCIO_KEYS PCIO_SCREEN PCIO_GRAPHICS TMUX
echo \$\$ > pid
exec '$sorvek'
EOF
    case $terminal in
    mlterm) mlterm --sb=false -w 16 -g 80x25+0+0 -e sh "$work/run.sh" & ;;
    kitty)
        LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o initial_window_width=80c \
            -o initial_window_height=25c -o remember_window_size=no sh "$work/run.sh" 2>/dev/null &
        ;;
    *) xterm -ti vt340 -fa 'DejaVu Sans Mono' -fs 14 -geometry 80x25+0+0 -e sh "$work/run.sh" & ;;
    esac
    local xterm=$!
    until [ -s "$work/pid" ]; do kill -0 "$xterm" || exit 1; sleep 0.05; done
    pid=$(cat "$work/pid")
    # Raw mode: keys typed before it would be flushed.
    until stty -a -F "$(readlink "/proc/$pid/fd/0")" 2>/dev/null | grep -q -- -icanon; do sleep 0.05; done
    xdotool mousemove 400 300
    letter=$display extra=()
    [ "$display" = P ] && letter=Enter
    [ "$display" = O ] && extra+=(Enter)
    case $display in O | K | T) extra+=(Enter) ;; esac
    xkeys E plain.bin Enter Enter Enter cipher.txt Enter Enter Enter Enter \
        "$letter" "${extra[@]}" pw Enter Enter Enter Enter
    sleep 0.5
    sorvekBefore=$(cpuTicks "$pid") serverBefore=$(cpuTicks "$xterm") start=$(now)
    xkeys Enter
    # The run has ended when the output is in place and closed, or the
    # program waits for the key after the run (it holds the output till then).
    until [ -s "$work/cipher.txt" ] && { [ -z "$(find "/proc/$pid/fd" -lname '*/cipher.txt' 2>/dev/null)" ] ||
        xdotool search --name 'press a key' >/dev/null 2>&1; }; do
        sleep 0.005
    done
    end=$(now)
    sorvekAfter=$(cpuTicks "$pid") serverAfter=$(cpuTicks "$xterm")
    hz=$(getconf CLK_TCK)
    awk -v w="$(echo "$end - $start - 8 / 18.2" | bc -l)" -v s=$((sorvekAfter - sorvekBefore)) \
        -v t=$((serverAfter - serverBefore)) -v hz="$hz" \
        'BEGIN { printf "%.3f %.3f %.3f\n", w, s / hz, t / hz }' > "$work/result"
    kill "$pid" 2>/dev/null || true
    while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
    kill "$xterm" 2>/dev/null || true
    wait "$xterm" 2>/dev/null || true
}

# One run of a display: its wall time, sorvek's and tmux's processor time.
runOnce() {
    local display=$1
    rm -f "$work/cipher.txt" "$work/pid"
    cat > "$work/run.sh" <<EOF
cd '$work'
export SORVEK_KEYTEXT_FILE='$keytext'
unset PCIO_KEYS PCIO_SCREEN PCIO_GRAPHICS
echo \$\$ > pid
exec '$sorvek'
EOF
    tm new-session -d -x 80 -y 25 -s d "sh $work/run.sh"
    until tm capture-pane -p -t d 2>/dev/null | grep -q "(E)ncrypt or (D)ecrypt"; do sleep 0.05; done
    pid=$(cat "$work/pid")
    server=$(tm display -p '#{pid}')

    # The answers up to the run; the display letter (ENTER for P), then the
    # questions that display brings (continuous correlation, pixel screen).
    letter=$display extra=()
    [ "$display" = P ] && letter=Enter
    [ "$display" = O ] && extra+=(Enter)
    case $display in O | K | T) extra+=(Enter) ;; esac

    sorvekBefore=$(cpuTicks "$pid") serverBefore=$(cpuTicks "$server") start=$(now)
    tm send-keys -t d E plain.bin Enter Enter Enter cipher.txt Enter Enter Enter Enter \
        "$letter" "${extra[@]}" pw Enter Enter Enter Enter Enter
    # The run has ended when the ciphertext is written and closed, or
    # (an output put in place only after the key) when the key after the
    # run is asked for.
    until [ -s "$work/cipher.txt" ] && { [ -z "$(find "/proc/$pid/fd" -lname '*/cipher.txt' 2>/dev/null)" ] ||
        tm display -p -t d '#{pane_title}' 2>/dev/null | grep -q 'press a key'; }; do
        sleep 0.005
    done
    end=$(now)
    sorvekAfter=$(cpuTicks "$pid") serverAfter=$(cpuTicks "$server")
    hz=$(getconf CLK_TCK)
    awk -v w="$(echo "$end - $start - 8 / 18.2" | bc -l)" -v s=$((sorvekAfter - sorvekBefore)) \
        -v t=$((serverAfter - serverBefore)) -v hz="$hz" \
        'BEGIN { printf "%.3f %.3f %.3f\n", w, s / hz, t / hz }' > "$work/result"

    # The key after the run (not for P), no overwriting, no rerun.
    [ "$display" = P ] || tm send-keys -t d Enter
    tm send-keys -t d Enter Enter
    while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
    tm kill-server 2>/dev/null || true
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for kib in $sizes; do
# Printable text in lines of 63 characters and a line feed.
awk -v n=$((kib * 1024)) 'BEGIN {
    srand(7)
    for (i = 1; i <= n; i++) printf "%c", (i % 64 == 0) ? 10 : 32 + int(rand() * 95)
}' > "$work/plain.bin"

# The runs in turns (each display once, then again), so that a change of the
# machine's load falls on all of them alike.
unset results
declare -A results
for ((run = 1; run <= runs; run++)); do
    for display in $displays; do
        if [ "$terminal" != tmux ]; then runOnceXterm "$display"; else runOnce "$display"; fi
        results[$display]+="$(cat "$work/result")"$'\n'
    done
done

echo "$kib KiB:"
printf '%-8s %10s %14s %12s %10s\n' display "wall s" "sorvek cpu s" "$terminal cpu s" "wall / B"
base=""
case " $displays " in *" B "*) base=$(printf '%s' "${results[B]}" | awk '{ print $1 }' | median) ;; esac
for display in $displays; do
    wall=$(printf '%s' "${results[$display]}" | awk '{ print $1 }' | median)
    cpu=$(printf '%s' "${results[$display]}" | awk '{ print $2 }' | median)
    server=$(printf '%s' "${results[$display]}" | awk '{ print $3 }' | median)
    ratio=-
    [ -n "$base" ] && ratio=$(awk -v w="$wall" -v b="$base" 'BEGIN { printf "%.2f", w / b }')
    printf '%-8s %10.2f %14.2f %12.2f %10s\n' "$display" "$wall" "$cpu" "$server" "$ratio"
done
done
