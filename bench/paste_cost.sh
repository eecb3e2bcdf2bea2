#!/usr/bin/env bash
# How long a pasted document takes to type into sorvek's typed plaintext in
# a real terminal: a bracketed paste (tmux paste-buffer -p) into an 80 x 25
# tmux pane, timed from the paste to the program's being ready again (the
# text's last line on the screen, sorvek's processor time standing still),
# then the ciphertext decrypted on the command line and compared with the
# text byte for byte.
#
#     bench/paste_cost.sh SORVEK [KIB...]
#
# KIB are the paste sizes (default 1024 2048). For each it prints the size,
# the wall time, sorvek's and the tmux server's processor time, and whether
# the decryption gave the text back.
set -euo pipefail
sorvek=$(realpath "$1")
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1024 2048)
keytext=$(realpath "$(dirname "$0")/../share/sorvek/keytext")

work=$(mktemp -d)
socket=paste-cost-$$
tm() { env -u TMUX LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux -u -f /dev/null -L "$socket" "$@"; }
cleanup() {
    tm kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

cpuTicks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
now() { date +%s.%N; }
screenHas() { tm capture-pane -p -t p 2>/dev/null | grep -qF -- "$1"; }
waitFor() {
    local tries=0
    until screenHas "$1"; do
        tries=$((tries + 1))
        [ $tries -lt 2000 ] || { echo "no \"$1\" on the screen" >&2; tm capture-pane -p -t p >&2; exit 1; }
        sleep 0.01
    done
}

printf 'pw\n' > "$work/pw.txt"
printf '%8s %9s %9s %9s %s\n' KiB wall_s sorvek_s tmux_s decrypted
for kib in "${sizes[@]}"; do
    # Printable lines of 63 characters and CR LF (a pasted line end is
    # typed as ENTER, which the plaintext holds as CR LF), the last one a
    # line of its own to wait for.
    last="the end of the paste, $kib KiB"
    awk -v n=$((kib * 1024 - ${#last} - 2)) -v last="$last" 'BEGIN {
        srand(11)
        for (i = 1; i <= n; i++) printf "%s", (i % 65 == 0) ? "\r\n" : sprintf("%c", 32 + int(rand() * 95))
        printf "\r\n%s", last
    }' > "$work/plain.txt"
    rm -f "$work/cipher.txt" "$work/back.txt" "$work/pid"
    cat > "$work/run.sh" <<EOF
cd '$work'
export SORVEK_KEYTEXT_FILE='$keytext'
unset PCIO_KEYS PCIO_SCREEN PCIO_GRAPHICS
echo \$\$ > pid
exec '$sorvek'
EOF
    tm new-session -d -x 80 -y 25 -s p "sh $work/run.sh"
    waitFor "(E)ncrypt or (D)ecrypt?"
    pid=$(cat "$work/pid")
    server=$(tm display -p '#{pid}')
    for step in "(E)ncrypt or (D)ecrypt?|e" "Plaintext file to encrypt?|Enter" \
        "(N)o resident keytext?|Enter" "Keyfile?|Enter" "Ciphertext file?|cipher.txt Enter" \
        "(N)o autokey?|Enter" "(U)se pseudorandom generator?|Enter" "Security level 1?|Enter" \
        "Passwords?|pw Enter" "(R)edo?|Enter" "(F)or fontstring only?|Enter" \
        "(N)o fontstring?|n" "Plaintext?  (ESC) ends|"; do
        waitFor "${step%%|*}"
        keys=${step#*|}
        # shellcheck disable=SC2086
        [ -z "$keys" ] || tm send-keys -t p $keys
    done
    tm load-buffer -b text "$work/plain.txt"
    sorvekBefore=$(cpuTicks "$pid") serverBefore=$(cpuTicks "$server") start=$(now)
    # -r: the text's CR LF as it is (no line feed made a CR).
    tm paste-buffer -p -r -d -b text -t p
    until screenHas "$last" && [ "$(cpuTicks "$pid")" = "$(sleep 0.02; cpuTicks "$pid")" ]; do :; done
    end=$(now)
    sorvekAfter=$(cpuTicks "$pid") serverAfter=$(cpuTicks "$server")
    tm send-keys -t p Escape
    waitFor "(R)erun?"
    tm send-keys -t p Enter
    while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
    tm kill-server 2>/dev/null || true
    SORVEK_KEYTEXT_FILE=$keytext "$sorvek" decrypt --quiet --no-fontstring \
        --passwords-file "$work/pw.txt" "$work/cipher.txt" -o "$work/back.txt"
    same=no
    cmp -s "$work/plain.txt" "$work/back.txt" && same=yes
    hz=$(getconf CLK_TCK)
    awk -v k="$kib" -v w="$(echo "$end - $start" | bc -l)" -v s=$((sorvekAfter - sorvekBefore)) \
        -v t=$((serverAfter - serverBefore)) -v hz="$hz" -v same="$same" \
        'BEGIN { printf "%8d %9.3f %9.3f %9.3f %s\n", k, w, s / hz, t / hz, same }'
done
