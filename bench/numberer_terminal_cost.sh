#!/usr/bin/env bash
# What the progress screen of numberer costs in a real terminal: one run of
# the dialogue over a generated source in an 80 x 25 tmux pane. It prints
# the run's wall time (from the answers to the end of the program), the
# processor time of numberer and of the tmux server that takes its output,
# the same run on the script back end (no terminal) for comparison, and the
# progress screen as the pane shows it at the end.
#
#     bench/numberer_terminal_cost.sh NUMBERER [LINES]
#
# LINES is the size of the source (default 1000000). The source errors that
# numberer lists after its screen go to a file, not to the pane.
set -euo pipefail
numberer=$(realpath "$1")
lines=${2:-1000000}

work=$(mktemp -d)
socket=numberer-cost-$$
tm() { env -u TMUX LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux -u -f /dev/null -L "$socket" "$@"; }
trap 'tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# A labelled program: 100 labels, jumps to them, comments, DATA and strings.
awk -v n="$lines" 'BEGIN {
    srand(7)
    for (i = 0; i < n; i++) {
        if (i % int(n / 100 + 1) == 0 && l < 100) { printf "[L%d] X = %d\r\n", l, l; l++; continue }
        r = int(rand() * 6)
        k = int(rand() * 100)
        if (r == 0) printf "\tIF X > %d THEN GOTO [L%d]\r\n", k, k
        else if (r == 1) printf "\x27 a comment [L%d]\r\n", k
        else if (r == 2) printf "= 1, 2, 3\r\n"
        else if (r == 3) printf "PRINT \"[A]\"; X  : GOSUB [L%d]\r\n", k
        else if (r == 4) printf "\r\n"
        else printf "\tFOR I = 1 TO 10 : NEXT I\r\n"
    }
}' > "$work/MAIN.BAS"

cat > "$work/run.sh" <<EOF
cd '$work'
unset PCIO_KEYS PCIO_SCREEN PCIO_GRAPHICS
echo \$\$ > pid
exec /usr/bin/time -f '%U %S' -o cpu '$numberer' 2> errors
EOF

cpuTicks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
now() { date +%s.%N; }

tm new-session -d -x 80 -y 25 -s d "sh $work/run.sh"
tm set-option -t d remain-on-exit on >/dev/null
until tm capture-pane -p -t d 2>/dev/null | grep -q "Enter Input  File"; do sleep 0.05; done
pid=$(cat "$work/pid")
server=$(tm display -p '#{pid}')

serverBefore=$(cpuTicks "$server") start=$(now)
tm send-keys -t d MAIN.BAS Enter OUT.BAS Enter Enter Enter N N Enter
# Until it has ended: gone, or a zombie that the pane's server has not yet
# reaped (it keeps the pane open after the end).
running() { [ "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null || echo Z)" != Z ]; }
while running "$pid"; do sleep 0.005; done
end=$(now)
serverAfter=$(cpuTicks "$server")
hz=$(getconf CLK_TCK)
read -r user system < "$work/cpu"
printf '%-10s %10s %16s %12s\n' run "wall s" "numberer cpu s" "tmux cpu s"
awk -v w="$(echo "$end - $start" | bc -l)" -v u="$user" -v s="$system" \
    -v t=$((serverAfter - serverBefore)) -v hz="$hz" \
    'BEGIN { printf "%-10s %10.2f %16.2f %12.2f\n", "terminal", w, u + s, t / hz }'
pane=$(tm capture-pane -p -t d -S -5 | grep "[╔║╠╚]")

# The same answers from a key script (the title's pause is virtual there).
rm -f "$work/OUT.BAS"
printf 'MAIN.BAS{Enter}OUT.BAS{Enter}{Enter}{Enter}NN{Enter}' > "$work/keys"
(cd "$work" && PCIO_KEYS=keys /usr/bin/time -f '%e %U %S' -o cpu "$numberer" 2> errors < /dev/null)
read -r wall user system < "$work/cpu"
awk -v w="$wall" -v u="$user" -v s="$system" \
    'BEGIN { printf "%-10s %10.2f %16.2f %12s\n", "script", w, u + s, "-" }'
echo "$pane"
