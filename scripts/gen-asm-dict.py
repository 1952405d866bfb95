#!/usr/bin/env python3
"""Writes the fuzzing dictionary of the assembler language: the words of tests/fuzz/asm-words.dict
and every mnemonic of the instruction-form table.

Usage: gen-asm-dict.py INSTRUCTIONS.tsv OUTPUT.dict
"""
import os
import sys

from genlib import data_rows, write_if_changed


def main():
    table, output = sys.argv[1], sys.argv[2]
    words = os.path.join(os.path.dirname(__file__), '..', 'tests', 'fuzz', 'asm-words.dict')
    with open(words, encoding='utf-8') as f:
        text = f.read()
    mnemonics = sorted({fields[0] for _, fields in data_rows(table)})
    text += ''.join('"%s "\n' % m for m in mnemonics)
    write_if_changed(output, text)


if __name__ == '__main__':
    main()
