#!/usr/bin/env python3
"""Checks that every include of a file of the tree points down the house.

The table (layers.txt beside this script) names each folder and the folders it may
include besides itself. A file belongs to the longest folder of the table that holds it.
The check fails, naming the file and line, on an include that the table does not allow,
on an include that runs back up ("../"), on an include of a folder that the table does
not know, and on a cycle between folders, in the table or in the includes themselves.

The root of the tree is an include folder, so <shell/Control.h> names a file of the tree
as "shell/Control.h" does; an angle-bracket include that is no file of the tree is a
system header. Includes are read as the compiler reads them: comments are blanks, a
backslash at the end of a line joins the next one to it, a byte-order mark may open the
file, "%:" is "#" and #include_next is an include. An include of a macro is read through
the tree's own #define of it, or is a system header when the macro is one of a library's
names for its headers (FreeType's FT_..._H); any other fails as unread.
"""

import argparse
import os
import re
import sys

HASH = r'^\s*(?:#|%:)\s*'
INCLUDE = re.compile(HASH + r'include(?:_next)?(?!\w)\s*("[^"]+"|<[^>]+>|[A-Za-z_]\w*)')
DEFINE = re.compile(HASH + r'define\s+([A-Za-z_]\w*)\s+("[^"]+"|<[^>]+>|[A-Za-z_]\w*)\s*$')
# Macros that a library defines as the names of its own headers.
SYSTEM_MACROS = re.compile(r'FT_[A-Z0-9_]+_H')
SOURCES = ('.h', '.hpp', '.cpp', '.cc', '.c', '.inc')
SPLICE = re.compile(r'\\[ \t]*\n')
RAW_PREFIXES = ('R', 'u8R', 'uR', 'UR', 'LR')
RAW_OPENING = re.compile(r'"([^()\\\s"]{0,16})\(')


def spliced(text):
    """text without its backslash-newlines, and the line each of its characters stands on."""
    chars = []
    lines = []
    number = 1
    for piece in SPLICE.split(text):
        for c in piece:
            chars.append(c)
            lines.append(number)
            number += c == '\n'
        number += 1  # the line break the splice took
    return ''.join(chars), lines


def word_before(out):
    """The identifier or number at the end of out."""
    k = len(out)
    while k > 0 and (out[k - 1].isalnum() or out[k - 1] in "_.'"):
        k -= 1
    return ''.join(out[k:])


def is_number(word):
    return word[:1].isdigit() or (word[:1] == '.' and word[1:2].isdigit())


def literal_end(src, i, raw):
    """Where the literal that opens at src[i] ends; an unclosed one ends with its line."""
    if raw and (opening := RAW_OPENING.match(src, i)):
        end = src.find(')' + opening.group(1) + '"', opening.end())
        return len(src) if end < 0 else end + len(opening.group(1)) + 2
    k = i + 1
    while k < len(src) and src[k] not in (src[i], '\n'):
        k += 2 if src[k] == '\\' else 1
    if k < len(src) and src[k] == src[i]:
        k += 1
    return min(k, len(src))


def logical_lines(text):
    """(where, line) for each line of text as the preprocessor reads it: the splices joined,
    each comment one blank; where holds the line each character of line stands on.

    Literals are passed over whole, so that a "/*" in one opens no comment, and the line
    breaks of a raw string start no line.
    """
    src, lines = spliced(text)
    out = []
    where = []
    i = 0
    while i < len(src):
        c = src[i]
        if src.startswith('/*', i):
            end = src.find('*/', i + 2)
            out.append(' ')
            where.append(lines[i])
            i = len(src) if end < 0 else end + 2
        elif src.startswith('//', i):
            end = src.find('\n', i)
            i = len(src) if end < 0 else end
        # A quote inside a number is a digit separator (1'000), not a literal.
        elif c == '"' or (c == "'" and not is_number(word_before(out))):
            raw = c == '"' and word_before(out) in RAW_PREFIXES
            end = literal_end(src, i, raw)
            for k in range(i, end):
                out.append(' ' if src[k] == '\n' else src[k])
                where.append(lines[k])
            i = end
        else:
            out.append(c)
            where.append(lines[i])
            i += 1
    start = 0
    for line in ''.join(out).split('\n'):
        yield where[start:start + len(line)], line
        start += len(line) + 1


def directives(text, pattern):
    """(line number, match) for each line of text that the pattern matches."""
    for where, line in logical_lines(text.removeprefix('\ufeff')):
        if m := pattern.match(line):
            yield where[len(line) - len(line.lstrip())], m


def includes(text):
    """(line number, spelling) for each #include of text, spelling "path", <path> or the
    name of a macro."""
    for number, m in directives(text, INCLUDE):
        yield number, m.group(1)


def defines(text):
    """name -> spellings of each object-like macro of text that stands for a path or
    another name."""
    found = {}
    for _, m in directives(text, DEFINE):
        found.setdefault(m.group(1), set()).add(m.group(2))
    return found


def expanded(spelling, macros, seen=()):
    """The paths that spelling stands for through the macros, and the names that stand for
    none the check can read."""
    if spelling[0] in '"<':
        return {spelling}, set()
    if SYSTEM_MACROS.fullmatch(spelling):
        return set(), set()
    if spelling in seen or spelling not in macros:
        return set(), {spelling}
    paths, unread = set(), set()
    for value in macros[spelling]:
        p, u = expanded(value, macros, seen + (spelling,))
        paths |= p
        unread |= u
    return paths, unread


def read_table(path):
    """folder -> set of folders it may include; '*' allows everything.

    A line "name = folders..." names a group that rows may list in place of its folders.
    """
    table = {}
    groups = {}
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            if '=' in line:
                name, folders = line.split('=', 1)
                groups[name.strip()] = folders.split()
                continue
            if ':' not in line:
                raise SystemExit(f'{path}:{number}: expected "folder: folders it may include"')
            folder, allowed = line.split(':', 1)
            folder = folder.strip().rstrip('/')
            if folder in table:
                raise SystemExit(f'{path}:{number}: {folder} has a second row')
            names = []
            for a in allowed.split():
                names += groups.get(a, [a])
            table[folder] = {a.rstrip('/') for a in names}
    for folder, allowed in table.items():
        for a in allowed:
            if a != '*' and a not in table:
                raise SystemExit(f'{path}: {folder} may include {a}, which has no row')
    return table


def owner(table, path):
    """The longest folder of the table that holds path (a path relative to the root)."""
    best = None
    for folder in table:
        if path == folder or path.startswith(folder + '/'):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def find_cycle(edges):
    """A list of folders that form a cycle in edges (folder -> set), or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def check(root, table):
    problems = []
    used = {}  # folder -> {included folder: first "file:line"}
    skip = {'build', '.git'}
    sources = {}
    for top, dirs, files in os.walk(root):
        rel_top = os.path.relpath(top, root).replace(os.sep, '/')
        dirs[:] = sorted(d for d in dirs if not (rel_top == '.' and (d in skip or d.startswith('build'))))
        for name in sorted(files):
            if name.endswith(SOURCES):
                rel = name if rel_top == '.' else f'{rel_top}/{name}'
                with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
                    sources[rel] = f.read()
    macros = {}
    for text in sources.values():
        for name, values in defines(text).items():
            macros.setdefault(name, set()).update(values)
    for rel, text in sources.items():
        rel_top = os.path.dirname(rel) or '.'
        folder = owner(table, rel)
        stray = False
        for number, written in includes(text):
            if stray:
                break
            where = f'{rel}:{number}'
            paths, unread = expanded(written, macros)
            for name in sorted(unread):
                problems.append(f'{where}: #include {written} is unread: {name} is no macro of the tree '
                                'that names a path')
            for spelling in sorted(paths):
                target = spelling[1:-1]
                if target.startswith('../') or '/../' in target:
                    problems.append(f'{where}: {spelling} runs back up; name the file from the top of the tree')
                    continue
                # An include names its folder from the top of the tree; a quoted one found
                # beside the file is the file's own folder. Anything else is a system header.
                if os.path.isabs(target):
                    continue
                if os.path.isfile(os.path.join(root, target)):
                    included = target
                elif spelling[0] == '"' and os.path.isfile(os.path.join(root, rel_top, target)):
                    included = target if rel_top == '.' else f'{rel_top}/{target}'
                else:
                    continue
                if folder is None:
                    problems.append(f'{where}: {rel} lies in no folder of the table')
                    stray = True
                    break
                to = owner(table, included)
                if to is None:
                    problems.append(f'{where}: {spelling} lies in no folder of the table')
                    continue
                if to == folder:
                    continue
                used.setdefault(folder, {}).setdefault(to, where)
                allowed = table[folder]
                if '*' not in allowed and to not in allowed:
                    problems.append(f'{where}: {folder}/ may not include {to}/ ({spelling})')
    cycle = find_cycle({f: {t for t in a if t != '*'} for f, a in table.items()})
    if cycle:
        problems.append('the table has a cycle: ' + ' -> '.join(cycle))
    cycle = find_cycle({f: set(t) for f, t in used.items()})
    if cycle:
        steps = [f'{a} -> {b} ({used[a][b]})' for a, b in zip(cycle, cycle[1:])]
        problems.append('the includes form a cycle: ' + ', '.join(steps))
    return problems


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', default=os.path.normpath(os.path.join(here, '..', '..')))
    parser.add_argument('--table', default=os.path.join(here, 'layers.txt'))
    args = parser.parse_args()
    problems = check(args.root, read_table(args.table))
    for p in problems:
        print(p)
    if problems:
        print(f'{len(problems)} problem(s) against the layering table {args.table}')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
