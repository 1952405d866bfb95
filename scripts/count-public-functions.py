#!/usr/bin/env python3
"""Counts the public member functions of the classes declared in C++ headers.

    scripts/count-public-functions.py [--limit N] PATH...

Each PATH is a header or a folder (its .h files, recursively). Prints one line per class, most
public functions first: the count, the class and the header. A class's public functions are the
functions it declares in a public part (a struct's parts are public until said otherwise),
constructors, destructor and operators included; deleted ones, friends and the functions of
nested classes are not counted (a nested class counts by itself). With --limit, only the classes
over the limit are printed, and the exit status is 1 when there are any.

A reader of declarations, not a compiler: comments, strings and preprocessor lines are dropped,
and a declaration is a function when a parenthesis opens before any `=`, `{` or `:` of it."""
import os
import re
import sys

TOKEN = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'|^[ \t]*#[^\n]*(?:\\\n[^\n]*)*'
                   r'|[A-Za-z_]\w*|::|[{}();:=<>,~]|\S', re.S | re.M)
ACCESS = {'public', 'protected', 'private'}


def tokens(text):
    for m in TOKEN.finditer(text):
        t = m.group(0)
        if t.startswith(('//', '/*', '"', "'")) or t.lstrip().startswith('#'):
            continue
        yield t


def strip_template(decl):
    """The declaration without a leading `template <...>`."""
    if not decl or decl[0] != 'template':
        return decl
    depth, i = 0, 1
    while i < len(decl):
        depth += decl[i] == '<'
        depth -= decl[i] == '>'
        i += 1
        if depth == 0:
            break
    return decl[i:]


def is_function(decl):
    """Whether the tokens of one member declaration (up to its `;` or body) declare a function."""
    decl = strip_template(decl)
    if not decl or decl[0] in ('using', 'typedef', 'friend', 'static_assert', 'enum'):
        return False
    if decl[-2:] == ['=', 'delete']:
        return False
    if 'operator' in decl:
        return True
    angle = 0
    for t in decl:
        if t == '<':
            angle += 1
        elif t == '>':
            angle -= 1
        elif angle == 0 and t == '(':
            return True
        elif angle == 0 and t in ('=', '{', ':'):
            return False
    return False


def count_classes(text):
    """(class name, public functions) of every class and struct the text defines, in order."""
    found = []
    # One entry per open brace: ['class', access, index into found], ['scope'] for a namespace or
    # extern block (read as the top level), ['body'] for anything else (skipped).
    stack = []
    decl = []
    counted = False  # the declaration being read was counted at its body's brace
    toks = list(tokens(text))
    for k, t in enumerate(toks):
        top = stack[-1] if stack else ['scope']
        if top[0] == 'body':
            if t == '{':
                stack.append(['body'])
            elif t == '}':
                stack.pop()
                if stack and stack[-1][0] == 'class' and (k + 1 == len(toks) or toks[k + 1] not in (',', '{')):
                    decl, counted = [], False  # the body ended the declaration
            continue
        in_class = top[0] == 'class'
        if t == '{':
            head = strip_template(decl)
            kind = next((w for w in head if w in ('class', 'struct', 'union', 'enum')), None)
            if head[:1] in (['namespace'], ['extern']) or head[:2] == ['inline', 'namespace']:
                stack.append(['scope'])
                decl = []
            elif kind in ('class', 'struct', 'union') and 'enum' not in head and '(' not in head:
                at = head.index(kind) + 1
                name = head[at] if at < len(head) and re.match(r'[A-Za-z_]', head[at]) else '(anonymous)'
                found.append([name, 0])
                stack.append(['class', 'private' if kind == 'class' else 'public', len(found) - 1])
                decl = []
            else:
                if in_class and top[1] == 'public' and not counted and is_function(decl):
                    found[top[2]][1] += 1
                    counted = True
                stack.append(['body'])
                if not in_class:
                    decl = []
            continue
        if t == '}':
            if stack:
                stack.pop()
            decl, counted = [], False
            continue
        if in_class and t == ':' and len(decl) == 1 and decl[0] in ACCESS:
            top[1] = decl[0]
            decl = []
            continue
        if t == ';':
            if in_class and top[1] == 'public' and not counted and is_function(decl):
                found[top[2]][1] += 1
            decl, counted = [], False
            continue
        decl.append(t)
    return [(name, count) for name, count in found]


def headers(paths):
    for path in paths:
        if os.path.isdir(path):
            for dirpath, dirnames, filenames in os.walk(path):
                dirnames.sort()
                for name in sorted(filenames):
                    if name.endswith(('.h', '.hpp')):
                        yield os.path.join(dirpath, name)
        else:
            yield path


def main(argv):
    limit = None
    if len(argv) >= 2 and argv[0] == '--limit':
        limit = int(argv[1])
        argv = argv[2:]
    if not argv:
        print(__doc__, file=sys.stderr)
        return 2
    rows = []
    for path in headers(argv):
        with open(path, encoding='utf-8', errors='replace') as f:
            for name, count in count_classes(f.read()):
                rows.append((count, name, path))
    rows.sort(key=lambda r: (-r[0], r[1]))
    over = [r for r in rows if limit is None or r[0] > limit]
    for count, name, path in over:
        print(f'{count:4d}  {name}  {path}')
    if limit is not None and over:
        print(f'{len(over)} class(es) with more than {limit} public functions', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
