"""What the build-time generators share: reading the project's TSV data files and writing an
output only when its text changed, so that an unchanged table does not rebuild its users."""
import os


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
