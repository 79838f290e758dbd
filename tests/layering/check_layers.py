#!/usr/bin/env python3
"""Checks that every #include "..." of the tree points down the house.

The table (layers.txt beside this script) names each folder and the folders it may
include besides itself. A file belongs to the longest folder of the table that holds it.
The check fails, naming the file and line, on an include that the table does not allow,
on an include that runs back up ("../"), on an include of a folder that the table does
not know, and on a cycle between folders, in the table or in the includes themselves.
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCES = ('.h', '.hpp', '.cpp', '.cc', '.c', '.inc')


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
    for top, dirs, files in os.walk(root):
        rel_top = os.path.relpath(top, root).replace(os.sep, '/')
        dirs[:] = sorted(d for d in dirs if not (rel_top == '.' and (d in skip or d.startswith('build'))))
        for name in sorted(files):
            if not name.endswith(SOURCES):
                continue
            rel = name if rel_top == '.' else f'{rel_top}/{name}'
            folder = owner(table, rel)
            with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
                lines = f.readlines()
            for number, line in enumerate(lines, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(1)
                where = f'{rel}:{number}'
                if target.startswith('../') or '/../' in target:
                    problems.append(f'{where}: "{target}" runs back up; name the file from the top of the tree')
                    continue
                # A quoted include names its folder from the top of the tree; one found
                # beside the file is the file's own folder. Anything else is a system header.
                if os.path.isfile(os.path.join(root, target)):
                    included = target
                elif os.path.isfile(os.path.join(root, rel_top, target)):
                    included = target if rel_top == '.' else f'{rel_top}/{target}'
                else:
                    continue
                if folder is None:
                    problems.append(f'{where}: {rel} lies in no folder of the table')
                    break
                to = owner(table, included)
                if to is None:
                    problems.append(f'{where}: "{target}" lies in no folder of the table')
                    continue
                if to == folder:
                    continue
                used.setdefault(folder, {}).setdefault(to, where)
                allowed = table[folder]
                if '*' not in allowed and to not in allowed:
                    problems.append(f'{where}: {folder}/ may not include {to}/ ("{target}")')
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
