#!/usr/bin/env python3
"""Prints the rows of kCases in CodePageTest.cpp: each text encoded by python3's codec for the
code page, beside the UTF-8 form of the same text. Run it and paste its output over the rows."""

CASES = [
    (1252, 'cp1252', 'Café – “quoted” €5'),
    (1251, 'cp1251', 'Привет, мир'),
    (437, 'cp437', 'Ü│░▒ ½'),
    (850, 'cp850', 'Ñoño ß'),
    (866, 'cp866', 'Добро'),
    (20866, 'koi8_r', 'Добро'),
    (28592, 'iso8859_2', 'Łódź'),
    (37, 'cp037', 'Hello, EBCDIC!'),
    (10000, 'mac_roman', 'Café ƒ'),
    (932, 'cp932', '日本語テキスト'),
    (936, 'gbk', '中文'),
    (949, 'cp949', '한국어'),
    (950, 'cp950', '中文字'),
    (20932, 'euc_jp', '日本'),
    (50220, 'iso2022_jp', '日本'),
    (54936, 'gb18030', '中文€'),
    (65001, 'utf-8', 'Grüße 😀'),
    (1200, 'utf-16-le', 'Aé😀'),
    (28605, 'iso8859_15', '€uro'),
    (1253, 'cp1253', 'Ελλάδα'),
]


def c_string(data):
    return '"' + ''.join('\\x%02X' % b for b in data) + '"'


for page, codec, text in CASES:
    encoded = text.encode(codec)
    utf8 = text.encode('utf-8')
    print('    {%d, %s, %d, %s, %d},  // %s' % (page, c_string(encoded), len(encoded), c_string(utf8), len(utf8), codec))
