#!/usr/bin/env python3
"""A second, deliberately plain model of the evaluation (no bitboards, no shared code),
compared with the program's "score" breakdown on seeded random positions and on the
opening positions of short self-played games. White = 1, Black = 0; square = 8 x rank +
file. Usage: eval_model.py TOLVAK [positions [seed]]   (exit status 1 on any difference)."""
import random, subprocess, sys

W, B = 1, 0
VAL = {'P': 100, 'N': 300, 'B': 300, 'R': 500, 'Q': 900, 'K': 0}
WEIGHT = {'P': 0, 'N': 2, 'B': 3, 'R': 5, 'Q': 9, 'K': 0}


def R(s): return s >> 3
def F(s): return s & 7
def SQ(r, f): return 8 * r + f
def dist(a, b): return max(abs(R(a) - R(b)), abs(F(a) - F(b)))
def dark(s): return (R(s) + F(s)) % 2 == 0
def onb(r, f): return 0 <= r < 8 and 0 <= f < 8
def name(s): return "abcdefgh"[F(s)] + str(R(s) + 1)
def S(n): return SQ(int(n[1]) - 1, "abcdefgh".index(n[0]))


class Pos:
    def __init__(self, fen):
        parts = fen.split()
        self.board = {}
        rows = parts[0].split('/')
        for i, row in enumerate(rows):
            r = 7 - i
            f = 0
            for ch in row:
                if ch.isdigit():
                    f += int(ch)
                else:
                    self.board[SQ(r, f)] = ch
                    f += 1
        self.stm = W if parts[1] == 'w' else B
        cs = parts[2] if len(parts) > 2 else '-'
        self.castle = {W: (1 if 'K' in cs else 0) | (2 if 'Q' in cs else 0),
                       B: (1 if 'k' in cs else 0) | (2 if 'q' in cs else 0)}

    def sqs(self, c, p):
        ch = p.upper() if c == W else p.lower()
        return sorted(s for s, x in self.board.items() if x == ch)

    def king(self, c): return self.sqs(c, 'K')[0]
    def color(self, s):
        x = self.board.get(s)
        if x is None: return None
        return W if x.isupper() else B
    def pieces(self, c): return sum(WEIGHT[x.upper()] for s, x in self.board.items() if self.color(s) == c)
    def minors(self, c): return len(self.sqs(c, 'N')) + len(self.sqs(c, 'B'))
    def majors(self, c): return len(self.sqs(c, 'R')) + 2 * len(self.sqs(c, 'Q'))
    def material(self):
        m = 0
        for s, x in self.board.items():
            m += VAL[x.upper()] if x.isupper() else -VAL[x.upper()]
        return m
    def pawns(self, c): return set(self.sqs(c, 'P'))


def relr(c, s): return R(s) if c == W else 7 - R(s)
def up(c): return 1 if c == W else -1


def pawn_attackers_of(c_attacker, t):
    """squares from which a pawn of colour c_attacker attacks t"""
    r = R(t) - up(c_attacker)
    out = []
    for df in (-1, 1):
        if onb(r, F(t) + df): out.append(SQ(r, F(t) + df))
    return out


# ---------------- phase and pawn tables
FW = {1: [-3, -3, 1, 1, 1, 1, -4, -4], 2: [-3, -3, 1, 1, 1, 1, -3, -3], 3: [3, 3, 3, 4, 4, 3, 3, 3]}


def pawn_tables(phase):
    t = [0] * 64
    for r in range(1, 7):  # ranks 2..7
        for f in range(8):
            t[SQ(r, f)] = ((r + 1) - 4) * FW[phase][f]
    for f in range(8):
        t[SQ(5, f)] = 25
        t[SQ(6, f)] = 25
    if phase != 3:
        for n in ("d4", "e4", "d5", "e5", "d6", "e6"):
            t[S(n)] += 5
    tb = [t[s ^ 56] for s in range(64)]
    return t, tb


# ---------------- pawn structure
BASE = [0, 8, 16, 24, 48, 64, 128, 0]
ISO = [0, -12, -24, -48, -84, -120, -180, -240, -300]
MOB = [-12, 0, 12, 18, 24]


def eval_pawns(pos, root, phase):
    tw, tb = pawn_tables(phase)
    P = {W: pos.pawns(W), B: pos.pawns(B)}
    allp = P[W] | P[B]
    rec = {}
    side = {}
    for c in (W, B):
        e_c = 1 - c
        own, en = P[c], P[e_c]
        # safe-advance area
        area = set()
        for p in own:
            t = p
            while relr(c, t) < 6:
                area.add(t)
                ahead = t + 8 * up(c)
                if ahead in allp: break
                e = sum(1 for a in pawn_attackers_of(e_c, ahead) if a in en)
                d = sum(1 for df in (-1, 1) if onb(R(t), F(t) + df) and SQ(R(t), F(t) + df) in own)
                if e - d == 2: break
                t = ahead
        score = 0
        iso = 0
        mobile = 0
        weak_count = 0
        weak_files = 0
        passed_files = 0
        supported = 0
        table = tw if c == W else tb
        for s in sorted(own):
            f = F(s)
            ahead = s + 8 * up(c)
            score += table[s]
            weak = False
            adj_own = [q for q in own if abs(F(q) - f) == 1]
            beside = [q for q in own if abs(F(q) - f) == 1 and R(q) == R(s)]
            if not adj_own:
                iso += 1
                weak = True
            else:
                if beside: score += 3
                test = True
                k = 0
                if any(F(q) == f and relr(c, q) > relr(c, s) for q in en):
                    test = False
                else:
                    prot = sum(1 for a in pawn_attackers_of(c, s) if a in own)
                    att = sum(1 for a in pawn_attackers_of(e_c, s) if a in en)
                    if prot > att:
                        test = False
                    else:
                        e = sum(1 for a in pawn_attackers_of(e_c, ahead) if a in en)
                        d = len(beside)
                        if e == 0:
                            test = (c == B and d == 0 and ahead in allp)
                            k = 1
                        elif e < d:
                            test = False
                        else:
                            k = e - d + 1
                if test:
                    ok = False
                    for af in (f - 1, f + 1):
                        if not (0 <= af < 8): continue
                        cands = [q for q in own if F(q) == af and relr(c, q) < relr(c, s)]
                        if not cands: continue
                        q = max(cands, key=lambda x: relr(c, x))
                        t = q
                        good = True
                        while relr(c, t) < relr(c, s):
                            t += 8 * up(c)
                            if t in allp: good = False; break
                            if any(a in en for a in pawn_attackers_of(e_c, t)): good = False; break
                        if good:
                            ok = True
                            break
                    if not ok:
                        weak = True
                        score -= 16 if k == 3 else 12
            if weak:
                weak_count += 1
                weak_files |= 0x80 >> f
            if sum(1 for q in own if F(q) == f) >= 2: score -= 2
            passed_area_en = [q for q in en if abs(F(q) - f) <= 1 and relr(c, q) > relr(c, s)]
            behind_any = [q for q in allp if F(q) == f and relr(c, q) < relr(c, s)]
            if not passed_area_en and (not behind_any or not weak):
                score += BASE[relr(c, s)]
                passed_files |= 0x80 >> f
                sup = [q for q in own if abs(F(q) - f) == 1 and (R(q) == R(s) or relr(c, q) == relr(c, s) - 1)]
                if sup: supported = 1
            # hidden passer
            if relr(c, s) >= 5 and ahead in en:
                blk = [q for q in en if abs(F(q) - f) <= 1 and relr(c, q) > relr(c, ahead)]
                if not blk:
                    hit = False
                    for dirn in (1, -1):
                        nf = f + dirn
                        if not (0 <= nf < 8): continue
                        br = SQ(R(s) - up(c), nf)
                        if br not in own: continue
                        files = [f + dirn, f + 2 * dirn]
                        if any(F(q) in files and relr(c, q) >= relr(c, s) for q in en): continue
                        hit = True
                    if hit: score += BASE[relr(c, s)]
            if pos.pieces(e_c) <= 14:
                mob = True
                t = s
                i = 0
                while i < 3 and relr(c, t) <= 6:
                    w = sum(1 for a in pawn_attackers_of(c, t) if a in area)
                    b = sum(1 for a in pawn_attackers_of(e_c, t) if a in en)
                    if b > 0:
                        mob = w >= b
                        break
                    if t + 8 * up(c) in allp:
                        mob = False
                        break
                    t += 8 * up(c)
                    i += 1
                if mob: mobile += 1
        side[c] = dict(score=score, iso=iso, mobile=mobile, weak_count=weak_count, weak_files=weak_files,
                       passed_files=passed_files, supported=supported)
    sc = side[W]['score'] - side[B]['score']
    iw, ib = side[W]['iso'], side[B]['iso']
    if iw > ib: sc += ISO[iw - ib]
    if ib > iw: sc -= ISO[ib - iw]
    if len(P[W]) > 5 and len(P[B]) > 5:
        sc += MOB[min(side[W]['mobile'], 4)] - MOB[min(side[B]['mobile'], 4)]
    rams = sum(1 for s in P[W] if s + 8 in P[B])
    sc += -10 * rams if root == W else 10 * rams

    def wing(c, files_edge_next_inner, extra_ranks):
        own, en = P[c], P[1 - c]
        home = 6 if c == B else 1
        third = 5 if c == B else 2
        d = 0
        consts = [(5, 5), (5, 4), (4, 3)]
        for (ff, (miss, openv)) in zip(files_edge_next_inner, consts):
            if SQ(home, ff) not in own:
                if SQ(third, ff) in own: d += 1
                elif any(F(q) == ff for q in own): d += 2
                else: d += miss
            if not any(F(q) == ff for q in en): d += openv
        edge, inner = files_edge_next_inner[0], files_edge_next_inner[2]
        if SQ(home, edge) not in own and SQ(home, inner) not in own: d += 2
        er = 4 if c == B else 3
        for ff in extra_ranks:
            if SQ(er, ff) in en: d += 1
        return d

    bq = wing(B, (0, 1, 2), (0, 1, 2))
    bk = wing(B, (7, 6, 5), (5, 6, 7))
    if root == B and all(S(n) in P[W] for n in ("e3", "d4", "f4")): bk += 4
    wq = wing(W, (0, 1, 2), (0, 1, 2))
    wk = wing(W, (7, 6, 5), (5, 6, 7))
    if root == W and all(S(n) in P[B] for n in ("d5", "f5", "e6")): wk += 4

    def span(bits):
        fs = [f for f in range(8) if bits & (0x80 >> f)]
        return (min(fs), max(fs)) if fs else (8, -1)
    lw, rw = span(side[W]['passed_files'])
    lb, rb = span(side[B]['passed_files'])

    def outside(l, r, el, er, enemy_p):
        if r < 0: return False
        if not (l < el - 1 or r > er + 1): return False
        a = l <= 3 and any(F(q) >= l + 2 for q in allp) and not any(F(q) < l for q in enemy_p)
        b = r >= 4 and any(F(q) <= r - 2 for q in allp) and not any(F(q) > r for q in enemy_p)
        return a or b
    flags = 0
    ws, bs = side[W]['supported'], side[B]['supported']
    if outside(lw, rw, lb, rb, P[B]) and (not bs or ws): flags |= 1
    if outside(lb, rb, lw, rw, P[W]) and (not ws or bs): flags |= 2
    if not flags:
        if ws and not bs: flags = 1
        if bs and not ws: flags = 2
    rec = dict(score=sc, wweak=side[W]['weak_count'], wweakf=side[W]['weak_files'], wpass=side[W]['passed_files'],
               bweak=side[B]['weak_count'], bweakf=side[B]['weak_files'], bpass=side[B]['passed_files'],
               wsup=ws, bsup=bs, wk=wk, wq=wq, bk=bk, bq=bq, flags=flags)
    return rec


# ---------------- passed pawns
ESC = [0, 0, 0, 0, 12, 60, 100, 0]
PVP = [10, 10, 9, 9, 8, 8, 7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1]
OUT = [80, 50, 50, 50, 45, 42, 40, 40, 36, 36, 32, 32, 28, 28, 24, 24, 20, 20, 16, 16]


def outside_bonus(w): return OUT[w] if w < 20 else 12


def front_pawn(pos, c, f):
    q = [s for s in pos.pawns(c) if F(s) == f]
    if not q: return None
    return max(q, key=lambda s: relr(c, s))


def eval_passed(pos, rec):
    total = 0
    for c in (W, B):
        sign = 1 if c == W else -1
        files = rec['wpass'] if c == W else rec['bpass']
        ew = pos.pieces(1 - c)
        K = pos.king(c)
        ek = pos.king(1 - c)
        sc = 0
        for f in range(8):
            if not files & (0x80 >> f): continue
            p = front_pawn(pos, c, f)
            a = relr(c, p)
            if ew < 20: sc += PVP[ew] * a
            if abs(F(K) - f) == 1 and relr(c, K) >= a: sc += ESC[a]
            fr = p + 8 * up(c)
            if pos.color(fr) == 1 - c: sc -= BASE[a] // 2
        for f in range(7):
            if not (files & (0x80 >> f) and files & (0x80 >> (f + 1))): continue
            p1, p2 = front_pawn(pos, c, f), front_pawn(pos, c, f + 1)
            if relr(c, p1) < 5 or relr(c, p2) < 5: continue
            def inzone(p):
                return abs(F(ek) - F(p)) <= 2 and relr(c, ek) >= relr(c, p)
            if ew > 8: sc += 120
            elif pos.color(p1 + 8 * up(c)) == 1 - c or pos.color(p2 + 8 * up(c)) == 1 - c: sc += 120
            elif ew > 5: sc += 240
            elif inzone(p1) and inzone(p2): sc += 240
            else: sc += 600
        total += sign * sc
    # rook ending single pawn
    if pos.pieces(W) == 5 and pos.pieces(B) == 5 and len(pos.sqs(W, 'R')) == 1 and len(pos.sqs(B, 'R')) == 1:
        for c in (W, B):
            if len(pos.pawns(c)) == 1 and len(pos.pawns(1 - c)) == 0:
                p = list(pos.pawns(c))[0]
                d = pos.king(1 - c)
                k = pos.king(c)
                if (abs(F(d) - F(p)) <= 1 and relr(c, d) > relr(c, p)) or abs(F(k) - F(p)) > 1 or relr(c, k) < relr(c, p):
                    return 0
    return total


def opposition(side_turn, K, k):
    r = abs(R(K) - R(k)); f = abs(F(K) - F(k))
    if r <= 1: return True
    if side_turn:
        if r < 3: f -= 1
        else: r -= 1
    return r == 2 and (f == 2 or f == 0)


def races(pos, rec, stm):
    # 1. K+P vs K
    if pos.pieces(W) == 0 and pos.pieces(B) == 0:
        for c in (W, B):
            if pos.pawns(c) and not pos.pawns(1 - c):
                own = pos.pawns(c)
                top = max(relr(c, s) for s in own)
                p = min(s for s in own if relr(c, s) == top)  # tie: nearer the a-file
                K, k = pos.king(c), pos.king(1 - c)
                def tl(s): return 7 - relr(c, s)
                won = False
                if relr(c, K) > relr(c, p):
                    if F(p) == 0:
                        won = F(K) == 1 and max(tl(K), F(K)) < max(tl(k), F(k))
                    elif F(p) == 7:
                        won = F(K) == 6 and max(tl(K), 7 - F(K)) < max(tl(k), 7 - F(k))
                    else:
                        t = dist(K, p)
                        if dist(k, p) >= t and (relr(c, K) - relr(c, p) >= 2 or relr(c, K) == 5): won = True
                        elif relr(c, K) - relr(c, p) == 1 and opposition(stm == c, K, k): won = True
                if won: return 600 if c == W else -600
    def runner(c):
        best = (8, None, None)
        files = rec['wpass'] if c == W else rec['bpass']
        for f in range(8):
            if not files & (0x80 >> f): continue
            p = front_pawn(pos, c, f)
            if p is None: continue
            q = SQ(7 if c == W else 0, f)
            n = 7 - relr(c, p)
            if relr(c, p) == 1: n -= 1
            reach = n if stm == c else n + 1
            if dist(pos.king(1 - c), q) <= reach: continue
            moves = n
            ok = pos.king(c)
            if F(ok) == f and relr(c, ok) > relr(c, p):
                if f in (0, 7): continue
                moves += 1
            if moves < best[0]: best = (moves, q, p)
        return best
    bl = runner(B) if pos.pieces(W) == 0 else (8, None, None)
    wh = runner(W) if pos.pieces(B) == 0 else (8, None, None)
    d, b = wh[0], bl[0]
    if d == 8 and b == 8: return 0
    if b == 8: return 600 + 10 * d
    if d == 8: return -(600 + 10 * b)
    if stm == B: b -= 1
    if d < b: return 600 + 10 * d
    if b < d - 1: return -(600 + 10 * b)
    occ = set(pos.board.keys()) - {wh[2], bl[2]} | {wh[1], bl[1]}
    def sees(a, z):
        if a == z: return False
        dr, df = R(z) - R(a), F(z) - F(a)
        if dr and df and abs(dr) != abs(df): return False
        st = (dr > 0) - (dr < 0), (df > 0) - (df < 0)
        r, f = R(a) + st[0], F(a) + st[1]
        while SQ(r, f) != z:
            if SQ(r, f) in occ: return False
            r += st[0]; f += st[1]
        return True
    e, q = wh[1], bl[1]
    if d == b:
        if sees(e, pos.king(B)) or (sees(e, q) and dist(pos.king(B), q) > 1): return 600 + 10 * d
        return 0
    if d == b + 1:
        if (sees(q, pos.king(W)) or sees(q, e)) and not dist(pos.king(W), e) <= 1: return -(600 + 10 * b)
        return 0
    return 0


# ---------------- pieces
def listing(rows):
    t = [0] * 64
    for i, row in enumerate(rows):
        for f, v in enumerate(row):
            t[SQ(7 - i, f)] = v
    return t


KN = listing([[0, 0, 18, 18, 18, 18, 0, 0], [0, 0, 22, 22, 22, 22, 0, 0], [18, 22, 25, 25, 25, 25, 22, 18],
              [18, 22, 25, 28, 28, 25, 22, 18], [18, 22, 25, 28, 28, 25, 22, 18], [18, 22, 25, 25, 25, 25, 22, 18],
              [10, 10, 22, 22, 22, 22, 10, 10], [10, 10, 18, 18, 18, 18, 10, 10]])
BI = listing([[10, 18, 18, 18, 18, 18, 18, 10], [18, 22, 22, 22, 22, 22, 22, 18]] + [[18, 22, 25, 25, 25, 25, 22, 18]] * 4 +
             [[18, 22, 22, 22, 22, 22, 22, 18], [10, 18, 18, 18, 18, 18, 18, 10]])
RO = listing([[0, 2, 3, 4, 4, 3, 2, 0]] * 4 + [[-4, 2, 3, 4, 4, 3, 2, -4]] * 3 + [[0, 2, 3, 4, 4, 3, 2, 0]])
QU = listing([[0] * 8, [0, 2, 4, 5, 5, 4, 2, 0], [0, 2, 4, 6, 6, 4, 2, 0], [0, 2, 4, 6, 6, 4, 2, 0],
              [-10, 2, 4, 6, 6, 4, 2, -10], [-10, -10, 4, 5, 5, 4, -10, -10], [-10, 2, 2, 2, 2, 2, 2, -10],
              [-10, -8, 0, 0, 0, 0, -8, -10]])
KE = listing([[-50, -30, -30, -30, -30, -30, -30, -50], [-30, -30, -10, -10, -10, -10, -30, -30],
              [-30, -10, 20, 30, 30, 20, -10, -30], [-30, -10, 20, 30, 30, 20, -10, -30],
              [-30, -10, 10, 20, 20, 10, -10, -30], [-30, -10, 0, 10, 10, 0, -10, -30],
              [-30, -20, -10, 0, 0, -10, -20, -30], [-50, -40, -30, -20, -20, -30, -40, -50]])
OUTP = [0] * 64
for n, v in (("d7", 1), ("e7", 1), ("c6", 3), ("f6", 3), ("d6", 6), ("e6", 6), ("c5", 4), ("f5", 4), ("d5", 5), ("e5", 5), ("d4", 2), ("e4", 2)):
    OUTP[S(n)] = v
KSB = listing([[8, 5, 6, 8, 8, 6, 5, 8]] * 5 + [[6, 4, 6, 7, 7, 6, 4, 6], [4, 3, 3, 7, 7, 3, 2, 2], [4, 2, 3, 5, 5, 2, 1, 2]])


def rel(c, s): return s if c == W else s ^ 56


def eff_king(pos, c):
    k = pos.king(c)
    if pos.pieces(W) >= 15 and pos.pieces(B) >= 15:
        if F(k) == 0: return k + 1
        if F(k) == 7: return k - 1
    return k


def king_safety(pos, rec, root):
    special = 0  # the special-opponent term is off by default
    if not (pos.pieces(W) >= 15 and pos.pieces(B) >= 15): return special, 0, 0
    allp = pos.pawns(W) | pos.pawns(B)
    dang = {}
    for c in (W, B):
        k = pos.king(c)
        r = KSB[rel(c, k)]
        cs = pos.castle[c]
        kside = rec['wk'] if c == W else rec['bk']
        qside = rec['wq'] if c == W else rec['bq']
        own = pos.pawns(c)
        enemyp = pos.pawns(1 - c)
        if cs > 0:
            r += kside if cs & 1 else qside
        else:
            if F(k) >= 4:
                r += kside
                g2, g3, bs, f3 = "g2", "g3", ("f1", "h1", "g2"), "f3"
            else:
                r += qside
                g2, g3, bs, f3 = "b2", "b3", ("a1", "c1", "b2"), "c3"
            if rel(c, S(g2)) not in own:
                h = dist(k, rel(c, S(g2)))
                if rel(c, S(g3)) in own and h == 1 and any(rel(c, S(x)) in pos.sqs(c, 'B') for x in bs): r -= 2
                x = pos.board.get(rel(c, S(f3)))
                if x is not None and pos.color(rel(c, S(f3))) == 1 - c and x.upper() in 'PB' and pos.sqs(1 - c, 'Q'): r += 10
            if F(k) == (4 if F(k) >= 4 else 3):
                if not any(F(q) == 3 for q in allp): r += 3
                if not any(F(q) == 4 for q in allp): r += 3
        dang[c] = min(r, 30)
    res = special + ((pos.pieces(W) * dang[B]) >> 2) - ((pos.pieces(B) * dang[W]) >> 2)
    return res, dang[W], dang[B]


def development(pos, rec, root):
    s = 0
    wp, bp = pos.pawns(W), pos.pawns(B)
    d4c = S("e4") not in wp and S("d4") in wp
    def minor_at(c, n): return pos.board.get(S(n)) in (('N', 'B') if c == W else ('n', 'b'))
    if root == W and d4c and S("c2") in wp and minor_at(W, "c3"): s -= 6
    if root == B and d4c and S("c7") in bp and minor_at(B, "c6"): s += 6
    if root == W and ((S("d2") in wp and S("d3") in pos.board) or (S("e2") in wp and S("e3") in pos.board)): s -= 12
    if root == B and ((S("d7") in bp and S("d6") in pos.board) or (S("e7") in bp and S("e6") in pos.board)): s += 12
    wu = sum(1 for n in ("b1", "c1", "f1", "g1") if minor_at(W, n))
    bu = sum(1 for n in ("b8", "c8", "f8", "g8") if minor_at(B, n))
    s -= 10 * wu
    s += 10 * bu
    if (wu > 1 or pos.castle[W] > 0) and pos.board.get(S("d1")) != 'Q': s -= 12
    if (bu > 1 or pos.castle[B] > 0) and pos.board.get(S("d8")) != 'q': s += 12
    for c in (W, B):
        if pos.castle[c] <= 0: continue  # rights at the root (ply 1 = ply 0 here)
        o = pos.castle[c]
        t = 0
        # "score" evaluates at the root, where the rights are the root's: neither a castled
        # king nor a right given up inside the search, so no wing comparison.
        if o > 0: t -= 20
        s += t if c == W else -t
    return s


def diag_reach(pos, s):
    n = 0
    for dr, df in ((1, 1), (1, -1), (-1, 1), (-1, -1)):
        r, f = R(s) + dr, F(s) + df
        while onb(r, f):
            n += 1
            if SQ(r, f) in pos.board: break
            r += dr; f += df
    return n


def sees_rank(pos, s, targets):
    for step in (-1, 1):
        f = F(s) + step
        while 0 <= f < 8:
            q = SQ(R(s), f)
            if q in pos.board:
                if q in targets: return True
                break
            f += step
    return False


def rook_friend_on_file(pos, c, s):
    for o in pos.sqs(c, 'R'):
        if o == s or F(o) != F(s): continue
        lo, hi = min(R(o), R(s)), max(R(o), R(s))
        if not any(SQ(r, F(s)) in pos.board for r in range(lo + 1, hi)): return True
    return False


def pieces_term(pos, rec):
    total = 0
    allp = pos.pawns(W) | pos.pawns(B)
    for c in (W, B):
        e = 1 - c
        sign = 1 if c == W else -1
        ekeff = eff_king(pos, e)
        ending = pos.pieces(e) <= 14
        s = 0
        k = pos.king(c)
        own = pos.pawns(c)
        enp = pos.pawns(e)
        if ending: s += KE[rel(c, k)]
        if relr(c, k) == 0:
            esc = [rel(c, SQ(1, f)) for f in (F(k) - 1, F(k), F(k) + 1) if 0 <= f < 8]
            if all(q in own for q in esc): s -= 3
            traps = {"f1": ("g1", "h1", "h2"), "g1": ("h1", "h2"), "h1": ("h2",), "c1": ("b1", "a1", "a2"), "b1": ("a1", "a2"), "a1": ("a2",)}
            for kn, rs in traps.items():
                if rel(c, S(kn)) == k and any(rel(c, S(x)) in pos.sqs(c, 'R') for x in rs): s -= 50
        def safe_outpost(sq):
            return not any(abs(F(q) - F(sq)) == 1 and relr(c, q) > relr(c, sq) for q in enp)
        for sq in pos.sqs(c, 'N'):
            s += KN[rel(c, sq)]
            v = OUTP[rel(c, sq)]
            if v and safe_outpost(sq):
                s += 2 * v
                if any(a in own for a in pawn_attackers_of(c, sq)): s += 2
            s += 8 - 2 * dist(sq, ekeff)
        bis = pos.sqs(c, 'B')
        for sq in bis:
            s += (diag_reach(pos, sq) - 5) * 3 + BI[rel(c, sq)]
            v = OUTP[rel(c, sq)]
            if v and safe_outpost(sq): s += v
            s += 8 - 2 * dist(sq, ekeff)
        if len(bis) >= 2:
            s += 25 if pos.pieces(e) > 14 else 50
        elif len(bis) == 1 and pos.pieces(e) <= 14:
            col = dark(bis[0])
            s -= 5 * sum(1 for q in own if dark(q) == col)
            if any(F(q) <= 2 for q in allp) and any(F(q) >= 5 for q in allp): s += 30
        ownpass = rec['wpass'] if c == W else rec['bpass']
        enpass = rec['bpass'] if c == W else rec['wpass']
        enweakf = rec['bweakf'] if c == W else rec['wweakf']
        enweak = rec['bweak'] if c == W else rec['wweak']
        ek = pos.king(e)
        seventh = 6 if c == W else 1
        sev_matters = any(R(q) == seventh for q in enp) or relr(c, ek) == 7
        for sq in pos.sqs(c, 'R'):
            f = F(sq)
            bit = 0x80 >> f
            ownf = [q for q in own if F(q) == f]
            enf = [q for q in enp if F(q) == f]
            s += RO[rel(c, sq)]
            if not ownf and not enf:
                s += 40 if (pos.pieces(e) > 14 and abs(f - F(ekeff)) <= 1) else 20
                if rook_friend_on_file(pos, c, sq): s += 8
            elif not ownf:
                s += 18 if enweakf & bit else 8
            s += 2 * (4 - abs(f - F(ekeff)))
            if ownpass & bit and ownf:
                p = max(ownf, key=lambda q: relr(c, q))
                if relr(c, sq) < relr(c, p) and pos.color(p + 8 * up(c)) != e:
                    s += 16
                    if rook_friend_on_file(pos, c, sq): s -= 8
            if enpass & bit and enf:
                p = max(enf, key=lambda q: relr(e, q))
                if relr(c, sq) > relr(c, p): s += 16
            s += 3 * enweak
            if R(sq) == seventh and sev_matters:
                if pos.pieces(e) > 14: s += 24
                elif ownpass and relr(c, ek) == 7 and not any(R(q) == seventh and 1 <= F(q) <= 6 and pos.color(q) == e for q in pos.board): s += 56
                else: s += 36
                if sees_rank(pos, sq, set(pos.sqs(c, 'R')) | set(pos.sqs(c, 'Q'))): s += 12
        for sq in pos.sqs(c, 'Q'):
            s += QU[rel(c, sq)]
            if R(sq) == seventh and sev_matters and sees_rank(pos, sq, set(pos.sqs(c, 'R'))): s += 20
            r = abs(R(sq) - R(ekeff)); f = abs(F(sq) - F(ekeff))
            s += ((3 * (4 - max(r, f))) >> 1) - 3 * f + 12
        total += sign * s
    return total


def material_draw(pos):
    for c in (W, B):
        e = 1 - c
        own = pos.pawns(c)
        if pos.pieces(e) == 0 and own and not pos.pawns(e) and all(F(q) in (0, 7) for q in own):
            afile = any(F(q) == 0 for q in own); hfile = any(F(q) == 7 for q in own)
            bis = pos.sqs(c, 'B')
            if pos.pieces(c) == 3 and bis:
                dk = dark(bis[0])
                if c == W:
                    if (dk and hfile) or (not dk and afile): return 0
                else:
                    if (dk and afile) or (not dk and hfile): return 0
            elif pos.pieces(c) != 0: return 0
            elif afile and hfile: return 0
            p = max(own, key=lambda q: relr(c, q))
            d = pos.king(e)
            if relr(c, d) >= relr(c, p) and abs(F(d) - F(p)) <= 1: return 1
            return 0
    if not pos.pawns(W) and not pos.pawns(B): return 1
    if not pos.pawns(W) and pos.pieces(W) < 4: return -1
    if not pos.pawns(B) and pos.pieces(B) < 4: return -2
    return 0


def trapped_bishops(pos):
    t = 0
    for sq, b6 in (("a7", "b6"), ("h7", "g6")):
        if S(sq) in pos.sqs(W, 'B') and S(b6) in pos.pawns(B): t -= 150
    for sq, b3 in (("a2", "b3"), ("h2", "g3")):
        if S(sq) in pos.sqs(B, 'B') and S(b3) in pos.pawns(W): t += 150
    return t


CORNER_DARK = listing([[-20, -15, -10, -5, 5, 10, 15, 20], [-15, -15, -10, -5, 5, 10, 15, 15],
                       [-10, -10, -10, -5, 5, 10, 10, 10], [-5, -5, -5, -5, 5, 5, 5, 5],
                       [5, 5, 5, 5, -5, -5, -5, -5], [10, 10, 10, 5, -5, -10, -10, -10],
                       [15, 15, 10, 5, -5, -10, -15, -15], [20, 15, 10, 5, -5, -10, -15, -20]])
CORNER_LIGHT = [CORNER_DARK[s ^ 7] for s in range(64)]
EDGE = listing([[28, 26, 24, 22, 22, 24, 26, 28], [26, 16, 14, 12, 12, 14, 16, 26], [24, 14, 4, 2, 2, 4, 14, 24],
                [22, 12, 2, 0, 0, 2, 12, 22], [22, 12, 2, 0, 0, 2, 12, 22], [24, 14, 4, 2, 2, 4, 14, 24],
                [26, 16, 14, 12, 12, 14, 16, 26], [28, 26, 24, 22, 22, 24, 26, 28]])


def no_pawns(pos):
    if pos.pieces(B) == 0 and pos.pieces(W) == 5 and pos.sqs(W, 'B'):
        t = CORNER_DARK if dark(pos.sqs(W, 'B')[0]) else CORNER_LIGHT
        return t[pos.king(B)]
    if pos.pieces(W) == 0 and pos.pieces(B) == 5 and pos.sqs(B, 'B'):
        t = CORNER_DARK if dark(pos.sqs(B, 'B')[0]) else CORNER_LIGHT
        return -t[pos.king(W)]
    k = 3 - dist(pos.king(W), pos.king(B))
    m = pos.material()
    if m >= 300: return 15 * k + EDGE[pos.king(B)]
    if m <= -300: return -(15 * k + EDGE[pos.king(W)])
    return 0


def full(pos, opening=False):
    """Returns the "score" breakdown, or None for drawn or uncertain cases."""
    stm = pos.stm
    root = 1 - stm
    phase = 3 if (pos.pieces(W) < 14 and pos.pieces(B) < 14) else (1 if opening else 2)
    r = 0
    if pos.pieces(W) <= 4 and pos.pieces(B) <= 4:
        r = material_draw(pos)
        if r != 0: return None
    m = pos.material()
    s = m
    if pos.minors(W) != pos.minors(B):
        lead = pos.minors(W) - pos.minors(B)
        if pos.majors(W) == pos.majors(B) or abs(lead) >= 2: s += 100 if lead > 0 else -100
    haspawns = bool(pos.pawns(W) | pos.pawns(B))
    if haspawns:
        rec = eval_pawns(pos, root, phase)
        s += rec['score']
    else:
        rec = dict(score=0, wweak=0, wweakf=0, wpass=0, bweak=0, bweakf=0, bpass=0, wsup=0, bsup=0,
                   wk=0, wq=0, bk=0, bq=0, flags=0)
        s += no_pawns(pos)
    passed = 0
    if rec['wpass'] | rec['bpass']: passed = eval_passed(pos, rec)
    outside = 0
    if rec['flags'] & 1: outside += outside_bonus(pos.pieces(B))
    if rec['flags'] & 2: outside -= outside_bonus(pos.pieces(W))
    s += passed + outside
    race_total = race_stm = 0
    if (pos.pieces(W) == 0 and rec['wpass']) or (pos.pieces(B) == 0 and rec['bpass']):
        race_total = races(pos, rec, W)
        race_stm = races(pos, rec, stm)
    s += race_total
    if m >= 100 and pos.pieces(B) < 20 and (root == B or m >= 200): s += 6 * (20 - pos.pieces(B))
    if m <= -100 and pos.pieces(W) < 20 and (root == W or m <= -200): s -= 6 * (20 - pos.pieces(W))
    s += trapped_bishops(pos)
    dev = development(pos, rec, root) if phase == 1 else 0
    s += dev
    ks, _, _ = king_safety(pos, rec, root)
    s += ks
    s += pieces_term(pos, rec)
    wb, bb = pos.sqs(W, 'B'), pos.sqs(B, 'B')
    if pos.pieces(W) <= 8 and pos.pieces(B) <= 8 and len(wb) == 1 and len(bb) == 1 and dark(wb[0]) != dark(bb[0]):
        if pos.pieces(W) == 3 and pos.pieces(B) == 3: s >>= 1
        else: s = m + ((s - m) >> 1)
    if (r == -1 and s > 0) or (r == -2 and s < 0): return None
    return dict(material=m, development=dev, pawn=rec['score'], passed=passed + outside, race=race_stm, total=s,
                rec=rec)


# ---------------- random positions and the comparison
def attacked(pos, s, by):
    for t, x in pos.board.items():
        if pos.color(t) != by: continue
        p = x.upper()
        dr, df = R(s) - R(t), F(s) - F(t)
        if p == 'P':
            if dr == up(by) and abs(df) == 1: return True
        elif p == 'N':
            if sorted((abs(dr), abs(df))) == [1, 2]: return True
        elif p == 'K':
            if max(abs(dr), abs(df)) == 1: return True
        else:
            lines = []
            if p in 'RQ': lines += [(0, 1), (0, -1), (1, 0), (-1, 0)]
            if p in 'BQ': lines += [(1, 1), (1, -1), (-1, 1), (-1, -1)]
            for a, b in lines:
                r, f = R(t) + a, F(t) + b
                while onb(r, f):
                    if SQ(r, f) == s: return True
                    if SQ(r, f) in pos.board: break
                    r += a; f += b
    return False


def to_fen(board, stm, castle):
    rows = []
    for r in range(7, -1, -1):
        row = ''
        n = 0
        for f in range(8):
            x = board.get(SQ(r, f))
            if x is None: n += 1
            else:
                if n: row += str(n); n = 0
                row += x
        if n: row += str(n)
        rows.append(row)
    return '/'.join(rows) + ' ' + ('w' if stm == W else 'b') + ' ' + (castle or '-')


def random_position(rng):
    while True:
        board = {}
        style = rng.random()
        free = list(range(64))
        rng.shuffle(free)
        def put(ch, allowed=lambda s: True):
            for i, s in enumerate(free):
                if allowed(s):
                    free.pop(i)
                    board[s] = ch
                    return s
            return None
        # kings: sometimes at home
        wk = put('K', (lambda s: s == S("e1")) if rng.random() < 0.3 else (lambda s: True))
        bk = put('k', (lambda s: s == S("e8") and dist(s, wk) > 1) if rng.random() < 0.3 else (lambda s: dist(s, wk) > 1))
        if bk is None: continue
        mode = rng.random()
        if mode < 0.15:
            npawns = 0, 0
        elif mode < 0.4:
            npawns = rng.randint(0, 3), rng.randint(0, 3)
        else:
            npawns = rng.randint(0, 8), rng.randint(0, 8)
        for c, n in ((W, npawns[0]), (B, npawns[1])):
            for _ in range(n):
                home = rng.random() < 0.4
                rr = (1 if c == W else 6)
                put('P' if c == W else 'p', (lambda s, rr=rr: R(s) == rr) if home else (lambda s: 1 <= R(s) <= 6))
        for c in (W, B):
            if mode >= 0.15 and mode < 0.4 and rng.random() < 0.6:
                continue  # no pieces for this side: pawn endings and races
            if mode < 0.15 and rng.random() < 0.5:
                counts = dict(Q=0, R=0, B=rng.randint(0, 1), N=rng.randint(0, 1)) if rng.random() < 0.5 else dict(Q=0, R=rng.randint(0, 1), B=0, N=0)
            elif style < 0.35:
                counts = dict(Q=rng.randint(0, 1), R=rng.randint(0, 2), B=rng.randint(0, 2), N=rng.randint(0, 2))
            elif style < 0.7:
                counts = dict(Q=0, R=rng.randint(0, 1), B=rng.randint(0, 1), N=rng.randint(0, 1))
            else:
                counts = dict(Q=rng.randint(0, 1), R=rng.randint(1, 2), B=rng.randint(1, 2), N=rng.randint(1, 2))
            for p, n in counts.items():
                for _ in range(n):
                    ch = p if c == W else p.lower()
                    if p == 'B':
                        bad = (S("a7"), S("h7")) if c == W else (S("a2"), S("h2"))
                        put(ch, lambda s, bad=bad: s not in bad)
                    else:
                        put(ch)
        castle = ''
        if board.get(S("e1")) == 'K':
            if board.get(S("h1")) == 'R' and rng.random() < 0.7: castle += 'K'
            if board.get(S("a1")) == 'R' and rng.random() < 0.7: castle += 'Q'
        if board.get(S("e8")) == 'k':
            if board.get(S("h8")) == 'r' and rng.random() < 0.7: castle += 'k'
            if board.get(S("a8")) == 'r' and rng.random() < 0.7: castle += 'q'
        stm = rng.choice((W, B))
        pos = Pos(to_fen(board, stm, castle))
        if attacked(pos, wk, B) or attacked(pos, bk, W): continue
        return to_fen(board, stm, castle)


KEYS = ['material', 'development', 'pawn', 'passed', 'race', 'piece', 'total']
MARKS = ['material evaluation', 'development', 'pawn evaluation', 'passed pawn evaluation',
         'passed pawn race', 'interactive piece', 'total evaluation']
WORK = '.'


def run_program(fens, binary):
    import re
    cmds = ''.join('setboard %s\nscore\n' % f for f in fens) + 'quit\n'
    out = subprocess.run([binary], input=cmds, capture_output=True, text=True, cwd=WORK).stdout
    res = []
    cur = {}
    for line in out.splitlines():
        for k, m in zip(KEYS, MARKS):
            mm = re.search(r'(?:^|: )([a-z ]+?)\.{3,}\s*(-?\d+\.\d+)$', line)
            if mm and mm.group(1).startswith(m):
                cur[k] = round(float(mm.group(2)) * 100)
                if k == 'total':
                    res.append(cur)
                    cur = {}
    return res


def compare(fen, got, opening=False):
    """None when the model has no value for the position, else the differing lines."""
    e = full(Pos(fen), opening)
    if e is None: return None
    exp = dict(material=e['material'], development=e['development'], pawn=e['pawn'], passed=e['passed'],
               race=e['race'], total=e['total'])
    return {k: (got[k], v) for k, v in exp.items() if got[k] != v}


def opening_games(binary):
    """Short self-played games from varied first moves; "score" after every move while the
    opening lasts (the development term only counts then)."""
    import re
    results = []
    for depth in (1, 2):
        for first in ("e4", "d4", "c4", "Nf3", "g3", "b3", "f4", "Nc3", "e3", "d3", "a4", "h4"):
            cmds = "new\nsd %d\n%s\nsavepos\nscore\n" % (depth, first) + "go\nsavepos\nscore\n" * 24 + "quit\n"
            out = subprocess.run([binary], input=cmds, capture_output=True, text=True, cwd=WORK).stdout
            fen, vals, opening = None, {}, True
            for line in out.splitlines():
                if 'middle-game phase' in line or 'end-game phase' in line: opening = False
                m = re.search(r'setboard (\S+) ([wb])(?: (\S+))?', line)
                if m:
                    fen, vals = m.group(1) + ' ' + m.group(2) + ' ' + (m.group(3) or '-'), {}
                for k, mark in zip(KEYS, MARKS):
                    mm = re.search(r'(?:^|: )([a-z ]+?)\.{3,}\s*(-?\d+\.\d+)$', line)
                    if fen and mm and mm.group(1).startswith(mark):
                        vals[k] = round(float(mm.group(2)) * 100)
                        if k == 'total':
                            if opening: results.append((fen, vals))
                            fen = None
    return results


if __name__ == '__main__':
    import os, tempfile
    binary = os.path.abspath(sys.argv[1])
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    WORK = tempfile.mkdtemp()
    rng = random.Random(seed)
    fens = [random_position(rng) for _ in range(n)]
    got = run_program(fens, binary)
    if len(got) != n:
        print("FAIL: %d breakdowns for %d positions" % (len(got), n)); sys.exit(1)
    cases = [(f, g, False) for f, g in zip(fens, got)] + [(f, g, True) for f, g in opening_games(binary)]
    bad = checked = openings = 0
    for fen, g, opening in cases:
        d = compare(fen, g, opening)
        if d is None: continue
        checked += 1
        openings += opening
        if d:
            bad += 1
            if bad <= 15: print("FAIL:", fen, "(program, model):", d)
    import shutil
    shutil.rmtree(WORK, ignore_errors=True)
    print("compared %d positions (%d in the opening), %d differ" % (checked, openings, bad))
    sys.exit(1 if bad or checked < n // 2 or openings < 100 else 0)
