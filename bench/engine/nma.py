#!/usr/bin/env python3
"""Runs a normal Divere algorithm the plain way, to measure the engine against:
every row searched from the start of the word at every step.

    nma.py PROGRAM.txt WORD [MAX_STEPS]    prints the final word, and on
                                           stderr the processor seconds of the run
"""
import sys
import time

def trim(s):
    return s.strip(bytes(range(33)))

def read_row(pattern, replacement):
    pattern, replacement, terminal = trim(pattern), trim(replacement), False
    if len(pattern) >= 3 and pattern[:1] in b"'\"" and pattern[-1:] == pattern[:1]:
        pattern = pattern[1:-1]
    if replacement[:1] == b".":
        terminal, replacement = True, trim(replacement[1:])
    elif replacement[-1:] == b".":
        terminal, replacement = True, trim(replacement[:-1])
    if len(replacement) >= 2 and replacement[:1] in b"'\"" and replacement[-1:] == replacement[:1]:
        replacement = replacement[1:-1]
    return pattern, replacement, terminal

def read_program(path):
    rows = []
    for line in open(path, "rb").read().splitlines():
        line = line.strip(b" ")
        if b"\t" in line:
            rows.append(read_row(*(line.split(b"\t") + [b""])[:2]))
        elif b"->" in line:
            left, right = line.split(b"->", 1)
            rows.append(read_row(left, trim(right).split(b"#", 1)[0]))
    return [row for row in rows if row[0] or row[1]]

def run(rows, word, max_steps):
    steps = 0
    while max_steps == 0 or steps < max_steps:
        for pattern, replacement, terminal in rows:
            at = word.find(pattern) if pattern else 0
            if at >= 0:
                word = word[:at] + replacement + word[at + len(pattern):]
                break
        else:
            return word
        steps += 1
        if terminal:
            return word
    return word

if __name__ == "__main__":
    rows = read_program(sys.argv[1])
    start = time.process_time()
    word = run(rows, sys.argv[2].encode("cp1251"), int(sys.argv[3]) if len(sys.argv) > 3 else 0)
    print(f"seconds: {time.process_time() - start:.3f}", file=sys.stderr)
    print(word.decode("cp1251"))
