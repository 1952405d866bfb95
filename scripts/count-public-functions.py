#!/usr/bin/env python3
"""Counts the public member functions of the classes declared in C++ headers.

    scripts/count-public-functions.py [--limit N | --top N] PATH...

Each PATH is a header or a folder (its .h files, recursively). Prints one line per class, most
public functions first: the count, the class and the header. A class's public functions are the
functions it declares in a public part (a struct's parts are public until said otherwise),
constructors, destructor and operators included; deleted ones, friends and the functions of
nested classes are not counted (a nested class counts by itself). With --limit, only the classes
over the limit are printed, and the exit status is 1 when there are any.

It reads what the compiler reads: each header goes through the C preprocessor first, so the
members that a listing file (`#include "X.def"`, `"X.inc"`) or a macro declares are counted. The
preprocessor sees the header with its macros and those of the project headers it includes (their
directives alone, without their declarations) and no system header; a header the preprocessor
cannot read is read as written. Then comments, strings and preprocessor lines are dropped, and a
declaration is a function when a parenthesis opens before any `=`, `{` or `:` of it.

    --top N   prints the N widest classes of each folder given, a block a folder"""
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"]', re.M)
DIRECTIVE = re.compile(r'^[ \t]*#(?:[^\n]*\\\n)*[^\n]*', re.M)


def project_file(name, here):
    """The project file a quoted include names (beside the includer, then from the root), or None."""
    for base in (os.path.dirname(here), ROOT):
        path = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(path):
            return path
    return None


def macro_prelude(path, seen):
    """The directives of the project headers that `path` includes, recursively, each header once:
    the macros the compiler has defined when it reaches the header's own text."""
    out = []
    with open(path, encoding='utf-8', errors='replace') as f:
        text = f.read()
    for m in INCLUDE.finditer(text):
        if m.group(1) != '"' or not m.group(2).endswith(('.h', '.hpp')):
            continue
        inc = project_file(m.group(2), path)
        if inc and inc not in seen:
            seen.add(inc)
            out.append(macro_prelude(inc, seen))
            with open(inc, encoding='utf-8', errors='replace') as f:
                out.extend(d for d in DIRECTIVE.findall(f.read()) if not INCLUDE.match(d))
    return '\n'.join(out)


def preprocessed(path):
    """The header's text as the compiler reads it (see the module's text), or None."""
    with open(path, encoding='utf-8', errors='replace') as f:
        text = f.read()
    # Includes of headers give only their macros (the prelude); listing files stay in place.
    own = INCLUDE.sub(lambda m: m.group(0) if m.group(1) == '"' and not m.group(2).endswith(('.h', '.hpp'))
                      else '', text)
    source = macro_prelude(path, {os.path.abspath(path)}) + '\n#line 1\n' + own
    try:
        run = subprocess.run(['cpp', '-P', '-x', 'c++', '-std=c++17', '-nostdinc', '-I', ROOT,
                              '-I', os.path.dirname(os.path.abspath(path)), '-w', '-'],
                             input=source, capture_output=True, text=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired):
        return None
    return run.stdout if run.returncode == 0 else None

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


def read_header(path):
    text = preprocessed(path)
    if text is None:
        with open(path, encoding='utf-8', errors='replace') as f:
            text = f.read()
    return [(count, name, path) for name, count in count_classes(text)]


def count_all(paths):
    """(count, class, header) of every class in the headers of `paths`, most functions first."""
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        rows = [row for rows in pool.map(read_header, list(headers(paths))) for row in rows]
    rows.sort(key=lambda r: (-r[0], r[1], r[2]))
    return rows


def main(argv):
    limit = top = None
    while len(argv) >= 2 and argv[0] in ('--limit', '--top'):
        if argv[0] == '--limit':
            limit = int(argv[1])
        else:
            top = int(argv[1])
        argv = argv[2:]
    if not argv:
        print(__doc__, file=sys.stderr)
        return 2
    if top is not None:
        for folder in argv:
            print(f'{os.path.relpath(folder, ROOT)}/: the {top} widest classes')
            for count, name, path in count_all([folder])[:top]:
                print(f'{count:4d}  {name}  {os.path.relpath(path, ROOT)}')
        return 0
    rows = count_all(argv)
    over = [r for r in rows if limit is None or r[0] > limit]
    for count, name, path in over:
        print(f'{count:4d}  {name}  {path}')
    if limit is not None and over:
        print(f'{len(over)} class(es) with more than {limit} public functions', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
