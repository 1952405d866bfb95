"""What the build-time generators share: reading the project's TSV data files and writing an
output only when its text changed, so that an unchanged table does not rebuild its users."""
import os
import sys


def data_rows(path):
    """Yields (line number, fields) for each data line of a TSV file; blank lines and lines
    starting with '#' are skipped."""
    with open(path, encoding='utf-8') as f:
        for line_no, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line.strip() or line.startswith('#'):
                continue
            yield line_no, line.split('\t')


def write_if_changed(path, text):
    """Writes text to path unless the file already holds exactly that text."""
    try:
        with open(path, encoding='utf-8') as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def names_header(comment, namespace, names):
    """A header of names: the comment lines (without "// "), then `namespace NAMESPACE { enum : int
    { NAME = NUMBER, ... }; }` for the (name, number) pairs."""
    lines = [f'// {line}'.rstrip() for line in comment] + ['#pragma once', '', f'namespace {namespace} {{',
                                                          'enum : int {']
    lines += [f'  {name} = {number},' for name, number in names]
    lines += ['};', f'}}  // namespace {namespace}', '']
    return '\n'.join(lines)


def table_or_ids_main(argv, usage, read, table, ids):
    """The command line of a generator with two outputs from one data file: `TSV OUT` writes
    table(read(TSV)), `--ids TSV OUT` writes ids(read(TSV))."""
    names_wanted = argv[:1] == ['--ids']
    if names_wanted:
        argv = argv[1:]
    if len(argv) != 2:
        sys.exit(usage)
    src, out_path = argv
    data = read(src)
    write_if_changed(out_path, ids(data) if names_wanted else table(data))
