#!/usr/bin/env python3
# Whether two builds of sorvek show the same screens: the same random jobs
# (key scripts on the script back end: every display, keys that switch the
# display during the run, keyfiles, levels, plaintexts of printable text or
# of any bytes) given to both. Every snapshot (its text, without the lines of
# free space and run time, which differ from run to run) and every .ppm image
# of a pixel screen must be byte for byte the same, and so must the
# ciphertext, the exit status and standard error.
#
#     bench/same_screens.py REFERENCE_SORVEK NEW_SORVEK [JOBS [FIRST_SEED]]
#
# Prints the jobs that differ (their files are kept) and a count.
import os, random, subprocess, sys, shutil, filecmp, tempfile
ref, new = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
count = int(sys.argv[3]) if len(sys.argv) > 3 else 200
seed0 = int(sys.argv[4]) if len(sys.argv) > 4 else 1
keytext = os.path.join(os.path.dirname(os.path.realpath(__file__)), '..', 'share', 'sorvek', 'keytext')
top = tempfile.mkdtemp(prefix='same-screens-')
root = os.path.join(top, 'run')
def script(rng):
    # The answers of an encryption: file names, the keyfile or none, the
    # options, the display (the pixel screen's questions for O, K and T),
    # the passwords and the rest by default; then keys polled during the
    # run (displays, the spacebar, the continuous coefficient, ESC), and
    # the answers after it.
    disp = rng.choice('PBSOKT')
    letter = '{Enter}' if disp == 'P' else disp
    extra = {'O': '{Enter}{Enter}', 'K': '{Enter}', 'T': '{Enter}'}.get(disp, '')
    if disp in 'OKT' and rng.random() < 0.3: extra = extra[:-7] + 'N'  # text screen for the plot
    keyfile = rng.random() < 0.5
    auto = rng.choice(['{Enter}', 'N'])
    gen = rng.choice(['{Enter}', 'U'])
    level = rng.choice(['{Enter}', '1{Enter}', '3{Enter}', '9{Enter}'])
    s = 'Eplain.bin{Enter}{Enter}'
    s += 'key.bin{Enter}100{Enter}{Enter}{Enter}' if keyfile else '{Enter}'
    s += 'cipher.txt{Enter}' + auto + gen + level + letter + extra
    s += rng.choice(['pw', 'benchmark passwords', 'x']) + '{Enter}'
    s += '{Enter}' * rng.choice([3, 4, 5, 6])
    for _ in range(rng.randrange(0, 8)):
        k = rng.choice('PBSOKTpbsokt= CcXx') if rng.random() < 0.95 else '{Esc}'
        s += '{poll %d}%s' % (rng.randrange(1, 4000), k)
    s += '{Enter}' * 6
    return s
# Lines of printable text, or any bytes.
def plain(rng):
    n = rng.choice([1, 10, 500, 3000, 9000, 20000])
    if rng.random() < 0.7:
        b = bytes(10 if (i % 64 == 63) else rng.randrange(32, 127) for i in range(n))
    else:
        b = bytes(rng.randrange(0, 256) for i in range(n))
    return b
def run(binary, d, keys):
    env = dict(os.environ, PCIO_KEYS='keys', PCIO_SCREEN='snap', SORVEK_KEYTEXT_FILE=keytext)
    for v in ('PCIO_GRAPHICS', 'PCIO_CLOCK'): env.pop(v, None)
    p = subprocess.run([binary], cwd=d, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
    return p.returncode, p.stderr
bad = 0
for t in range(seed0, seed0 + count):
    rng = random.Random(t)
    keys = script(rng); pl = plain(rng); kb = bytes(rng.randrange(0, 256) for _ in range(rng.choice([1, 300, 5000])))
    outs = []
    for name, binary in (('ref', ref), ('new', new)):
        d = os.path.join(root, name); shutil.rmtree(d, ignore_errors=True); os.makedirs(d)
        open(os.path.join(d, 'keys'), 'w').write(keys)
        open(os.path.join(d, 'plain.bin'), 'wb').write(pl)
        open(os.path.join(d, 'key.bin'), 'wb').write(kb)
        rc, err = run(binary, d, keys)
        lines = [l for l in open(os.path.join(d, 'snap'), 'rb').read().split(b'\n')
                 if b'Bytes free' not in l and b'Run time' not in l]
        files = sorted(f for f in os.listdir(d) if f.endswith('.ppm') or f == 'cipher.txt')
        outs.append((d, rc, err, lines, files))
    (d1, rc1, e1, l1, f1), (d2, rc2, e2, l2, f2) = outs
    same = rc1 == rc2 and e1 == e2 and l1 == l2 and f1 == f2 and all(
        filecmp.cmp(os.path.join(d1, f), os.path.join(d2, f), shallow=False) for f in f1)
    if not same:
        bad += 1
        print('DIFFER', t, keys, rc1, rc2)
        keep = os.path.join(top, 'differs-%d' % t)
        shutil.copytree(root, keep)
        print('  kept in', keep)
    elif t % 100 == 0:
        print('ok', t, len(l1), 'lines', len(f1), 'files', flush=True)
shutil.rmtree(root, ignore_errors=True)
if bad == 0: shutil.rmtree(top, ignore_errors=True)
print('differing', bad, 'of', count)
sys.exit(1 if bad else 0)
