#!/usr/bin/env python3
"""Checks the games of an xboard match in which tolvak (xboard's first engine) played
from a Polyglot book: in every game tolvak's first move must be one the book holds for
the position it was played in, as the independent reader (polyglot_reader.py) lists it.

usage: polyglot_game_check.py TABLE BOOK XBOARD_DEBUG
"""
import os
import re
import subprocess
import sys

START = ['RNBQKBNR', 'PPPPPPPP', '8', '8', '8', '8', 'pppppppp', 'rnbqkbnr']  # rank 1 first


def fen_after_first_move(move):
    """The position after White's first move (a pawn or knight move: all a first move
    can be), with the en-passant square of a double step."""
    board = [[c for c in (row if row != '8' else '........')] for row in START]
    ff, fr, tf, tr = ord(move[0]) - 97, int(move[1]) - 1, ord(move[2]) - 97, int(move[3]) - 1
    board[tr][tf], board[fr][ff] = board[fr][ff], '.'
    rows = []
    for rank in range(7, -1, -1):
        text, empty = '', 0
        for c in board[rank]:
            if c == '.':
                empty += 1
                continue
            text += (str(empty) if empty else '') + c
            empty = 0
        rows.append(text + (str(empty) if empty else ''))
    ep = '-'
    if board[tr][tf] == 'P' and tr - fr == 2:
        ep = move[0] + '3'
    return '/'.join(rows) + ' b KQkq ' + ep + ' 0 1'


def main():
    table, book, debug = sys.argv[1:4]
    reader = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'polyglot_reader.py')
    games, current = [], None
    for line in open(debug, encoding='latin-1'):
        if re.search(r'>first : new\b', line):
            current = []
            games.append(current)
        m = re.search(r'<(first |second): move (\S+)', line)
        if m and current is not None:
            current.append((m.group(1).strip(), m.group(2)))
    checked = 0
    for number, moves in enumerate(games, 1):
        if not moves:
            continue
        if moves[0][0] == 'first':
            fen, mine = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1', moves[0][1]
        elif len(moves) > 1:
            fen, mine = fen_after_first_move(moves[0][1]), moves[1][1]
        else:
            continue
        out = subprocess.run([sys.executable, reader, table, 'moves', book, fen],
                             stdout=subprocess.PIPE, encoding='ascii', check=True).stdout
        held = {line.split()[0] for line in out.splitlines() if line.strip()}
        if not held:
            print('game %d: the book holds nothing for %s' % (number, fen))
            return 1
        if mine not in held:
            print('game %d: tolvak played %s, not one of the book moves %s' % (number, mine, sorted(held)))
            return 1
        print('game %d: tolvak\'s first move %s is a book move (%d in the book)' % (number, mine, len(held)))
        checked += 1
    if checked == 0:
        print('no game to check in %s' % debug)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
