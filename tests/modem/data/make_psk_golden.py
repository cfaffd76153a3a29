#!/usr/bin/env python3
"""Writes psk_golden.txt: the PSK receiver's per-symbol outputs for two synthetic signals.

An independent, straightforward model of the receiver's integer arithmetic (mixer, boxcars,
decimator, 64-tap FIR, symbol clock, BPSK and QPSK decisions, Viterbi, quality). The C++ test
regenerates the same input and must reproduce every number.

Input (integer-exact, shared with the test): an NCO with increment 5950 at 11025 Hz, amplitude
(8000 * sine) >> 15, one random quarter-turn step (BPSK: 0 or 2, QPSK: 0..3) per 31.25 Bd symbol
from a 32-bit LCG, plus LCG noise in -2048..2047. The receiver is tuned to 1000 Hz.

Run: python3 make_psk_golden.py > psk_golden.txt
"""
import math

PSK_FIR = [0, 5, 21, 44, 71, 96, 114, 121, 112, 86, 40, -23, -98, -181, -262, -333,
           -384, -405, -389, -328, -220, -63, 140, 383, 656, 946, 1242, 1526, 1784, 2001, 2166, 2269,
           2304, 2269, 2166, 2001, 1784, 1526, 1242, 946, 656, 383, 140, -63, -220, -328, -389, -405,
           -384, -333, -262, -181, -98, -23, 40, 86, 112, 121, 114, 96, 71, 44, 21, 5]

P = 3.1415926535
S = [int(math.sin(i * P / 32768) * 32767) for i in range(16385)]
A = [int(math.atan(i / 256) / 0.785398163375 * 8192) for i in range(257)]


def s32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


def s16(v):
    v &= 0xFFFF
    return v - 65536 if v & 0x8000 else v


def sin16(k):
    k &= 0xFFFF
    if k <= 16384:
        return S[k]
    if k <= 32768:
        return S[32768 - k]
    if k <= 49152:
        return -S[k - 32768]
    return -S[65536 - k]


def cos16(k):
    k &= 0xFFFF
    if k <= 16384:
        return S[16384 - k]
    if k <= 32768:
        return -S[k - 16384]
    if k <= 49152:
        return -S[49152 - k]
    return S[k - 49152]


def tdiv(a, b):
    """Integer division truncating toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def fast_atan2(x, y):
    if x == 0:
        return 0x4000 if y >= 0 else 0xC000
    if y == 0:
        return 0 if x >= 0 else 0x8000
    px, py = x > 0, y > 0
    ax, ay = abs(x), abs(y)
    if ax > ay:
        big, small, swapped, base = ax, ay, True, (0 if px else 0x8000)
    else:
        big, small, swapped, base = ay, ax, False, (0x4000 if py else 0xC000)
    add = (not swapped and px != py) or (swapped and px == py)
    if big >= 8388608:
        big >>= 8
    else:
        small *= 256
    index = min((small + 128) // big, 256)
    return (base + A[index] if add else base - A[index]) & 0xFFFF


class Lcg:
    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state >> 16


def make_input(count, qpsk, seed):
    rng = Lcg(seed)
    phase = 0
    quarter = 0
    out = []
    symbol = -1
    for n in range(count):
        k = n * 1000 // 352800
        if k != symbol:
            symbol = k
            step = rng.next() & 3
            quarter = (quarter + (step if qpsk else (step & 2))) & 3
        phase = (phase + 5950) & 0xFFFF
        v = (8000 * sin16(phase + quarter * 16384)) >> 15
        v += (rng.next() & 4095) - 2048
        out.append(max(-32768, min(32767, v)))
    return out


QPSK_E = [2 * (bin(k & 0x19).count("1") & 1) + (bin(k & 0x17).count("1") & 1) for k in range(32)]
DIST = [[0, 2, 3, 2], [2, 0, 2, 3], [3, 2, 0, 2], [2, 3, 2, 0]]
M0 = [9, 10, 5, 7, 7, 5, 8, 9, 7, 5, 7, 6, 5, 4, 2, 0]
QUAD = [0, 3, 1, 2]


def run(samples, qpsk):
    rate, base = 11025, 500
    n_box = (rate + base // 2) // base
    dec_inc = int(base * 65536 * 31.25 / (rate * 31.25)) & 0xFFFF
    car_inc = int(1000.0 / rate * 65536) & 0xFFFF
    car = dec = 0
    box_i = [0, 0, [0] * 32, [0] * 32]
    box_q = [0, 0, [0] * 32, [0] * 32]
    bidx = 0
    hidx = 0
    hist_i = [0] * 64
    hist_q = [0] * 64
    sym_phase, sym_inc, timing, since, seen = 0, 4096, 0, 0, False
    prev_i = prev_q = 0
    # decoder state
    ref = delta = est = 0
    prev_angle = 0
    qsum = qcount = run_len = 0
    quality = 0
    pa = pb = 0
    metric = list(M0)
    path = [(t - 16) & 0xFFFFFFFF for t in range(16)]
    rows = []

    def boxcar(b, v, k):
        b[0] += v - b[2][k]
        b[2][k] = v
        b[1] += b[0] - b[3][k]
        b[3][k] = b[0]

    for x in samples:
        car = (car + car_inc) & 0xFFFF
        boxcar(box_i, (x * cos16(car)) >> 16, bidx)
        boxcar(box_q, (x * sin16(car)) >> 16, bidx)
        bidx += 1
        if bidx == n_box:
            bidx = 0
        dec += dec_inc
        if dec <= 0xFFFF:
            continue
        dec &= 0xFFFF
        hist_i[hidx] = box_i[1] >> 10
        hist_q[hidx] = box_q[1] >> 10
        hidx = (hidx + 1) & 63
        fi = sum(PSK_FIR[j] * hist_i[(hidx + j) & 63] for j in range(64))
        fq = sum(PSK_FIR[j] * hist_q[(hidx + j) & 63] for j in range(64))
        i, q = fi >> 16, fq >> 16
        v = i * i + q * q
        count = 0
        while v > 0:
            v >>= 1
            count += 1
        e = (i * prev_i + q * prev_q) - abs(i * prev_q - q * prev_i)
        p = sym_phase + sym_inc + timing
        if not seen and e < 0:
            seen = True
            d = ((3 * p + 32767) >> 2) & 0xFFFF
            if since != 0:
                timing = (timing * 31 + tdiv(d - p, since * 16)) >> 5
            timing = max(-128, min(128, timing))
            p = d
            since = 0
        sym_phase = p & 0xFFFF
        if p <= 0xFFFF:
            continue
        seen = False
        since += 1
        level = 30 + count
        prev_i, prev_q = i, q
        # one symbol for the decoder: (fi, fq, level)
        a = fast_atan2(fi, fq)
        dq = s16(a - prev_angle)
        prev_angle = s16(a)
        if not qpsk:
            run_len = run_len + 1 if abs(dq) < 16000 else 0
            err = abs(s16(2 * dq))
            err = 0 if err < 7000 else err - 7000
            qsum += err
            qcount += 1
            if qcount == 20:
                qv = min((qsum // 20) // 256, 31)
                if run_len >= 20:
                    qv = 31
                quality = 31 - qv
                qsum = qcount = 0
            phase = s32(int(math.atan2(fq, fi) * 683565275.0))
            delta = s32(phase - ref)
            shown = delta
            bit = 1 if s32(delta - est + (1 << 30)) > 0 else 0
            est = est - ((est >> 6) + (est >> 7))
            if bit == 0:
                delta = s32(delta - (1 << 31))
                ref = s32(ref - (1 << 31))
            est = est + (delta >> 6)
            ref = s32(ref + delta)
        else:
            err = abs(s16(4 * dq))
            err = 0 if err < 7000 else err - 7000
            qsum += err
            qcount += 1
            if qcount == 30:
                quality = 31 - min((qsum // 30) // 256, 31)
                qsum = qcount = 0
            phase = int(math.atan2(fq, fi) * 41721.0)
            change = phase - ref
            shown = s32(change * 16384)
            r = s16(change)
            ref = phase
            est = est - ((est >> 7) + (est >> 8))
            est = est + 200 * r
            ca, cb = fi >> 17, fq >> 17
            dot = ca * pa + cb * pb
            cross = cb * pa - ca * pb
            xx, yy = dot + cross, dot - cross
            rs = QUAD[2 * (xx < 0) + (yy < 0)]
            pa, pb = ca, cb
            cand = []
            candp = []
            m = 255
            for j in range(32):
                c = DIST[rs][QPSK_E[j]] + metric[j >> 1]
                cand.append(c)
                candp.append(((path[j >> 1] << 1) + (j & 1)) & 0xFFFFFFFF)
                m = min(m, c)
            for t in range(16):
                k = t if cand[t] < cand[t + 16] else t + 16
                metric[t] = cand[k] - m
                path[t] = candp[k]
            votes = sum((path[t] >> 20) & 1 for t in range(16))
            bit = 1 if votes < 8 else 0
        rows.append((fi, fq, level, shown, est, quality, bit))
    return rows


def main():
    for name, qpsk, seed in (("bpsk", False, 12345), ("qpsk", True, 777)):
        rows = run(make_input(3 * 11025, qpsk, seed), qpsk)
        print(f"{name} {len(rows)}")
        for row in rows:
            print(" ".join(str(v) for v in row))


if __name__ == "__main__":
    main()
