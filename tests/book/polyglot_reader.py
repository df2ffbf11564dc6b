#!/usr/bin/env python3
"""An independent reader of the Polyglot opening-book format, written from the format's
published description, sharing nothing with the engine: it computes the key of a FEN
position from the 781 numbers (one per line, hex, in src/book/polyglot_random.inc's
order) and lists the entries of a book file for it.

usage: polyglot_reader.py TABLE key FEN
       polyglot_reader.py TABLE moves BOOK FEN     (lines "move weight learn")
"""
import re
import struct
import sys


def load_table(path):
    with open(path) as f:
        return [int(m, 16) for m in re.findall(r'0x([0-9A-Fa-f]{16})', f.read())]


KINDS = 'pPnNbBrRqQkK'


def key(table, fen):
    board, side, castle, ep = fen.split()[:4]
    k = 0
    squares = {}
    for r, row in enumerate(board.split('/')):
        rank = 7 - r
        f = 0
        for ch in row:
            if ch.isdigit():
                f += int(ch)
            else:
                squares[(rank, f)] = ch
                k ^= table[64 * KINDS.index(ch) + 8 * rank + f]
                f += 1
    for i, ch in enumerate('KQkq'):
        if ch in castle:
            k ^= table[768 + i]
    if ep != '-':
        file = ord(ep[0]) - ord('a')
        # Counted only when a pawn of the side to move stands beside the pawn that moved.
        pawn, rank = ('P', 4) if side == 'w' else ('p', 3)
        if any(squares.get((rank, file + d)) == pawn for d in (-1, 1) if 0 <= file + d < 8):
            k ^= table[772 + file]
    if side == 'w':
        k ^= table[780]
    return k


def move_text(m):
    tf, tr, ff, fr, pr = m & 7, (m >> 3) & 7, (m >> 6) & 7, (m >> 9) & 7, (m >> 12) & 7
    s = 'abcdefgh'[ff] + str(fr + 1) + 'abcdefgh'[tf] + str(tr + 1)
    return s + ('', 'n', 'b', 'r', 'q')[pr] if pr <= 4 else s + '?'


def entries(book, k):
    out = []
    with open(book, 'rb') as f:
        data = f.read()
    # A plain scan: no reliance on the order the format promises.
    for i in range(0, len(data) - 15, 16):
        ek, mv, w, learn = struct.unpack('>QHHI', data[i:i + 16])
        if ek == k:
            out.append((move_text(mv), w, learn))
    return out


def main():
    table = load_table(sys.argv[1])
    if sys.argv[2] == 'key':
        print('%016x' % key(table, sys.argv[3]))
    else:
        for mv, w, learn in entries(sys.argv[3], key(table, sys.argv[4])):
            print(mv, w, learn)


if __name__ == '__main__':
    main()
