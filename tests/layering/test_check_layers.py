"""The layering check against small trees of its own: what it lets pass and what it names."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, 'check_layers.py')

TABLE = textwrap.dedent('''\
    low/core:
    low/top: low/core
    base = low/core low/top
    mid: base
    high: mid base
    tests: *
    bench: *
''')


def run(files, table=TABLE):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w', encoding='utf-8') as f:
                f.write(text)
        with open(os.path.join(root, 'layers.txt'), 'w', encoding='utf-8') as f:
            f.write(table)
        result = subprocess.run([sys.executable, CHECK, '--root', root, '--table', os.path.join(root, 'layers.txt')],
                                capture_output=True, text=True)
        return result.returncode, result.stdout


# A house that keeps to the table: each folder includes its own and those below it, the
# system and outside headers are no folder's (also one in a folder named as one of ours, as
# <net/if.h> is beside net/), a file includes one beside it by its name, and an include
# inside a comment or a raw string is none. An include of a macro reads the tree's
# definition of it, also through another macro, and a library's name for one of its
# headers is a system header.
GOOD = {
    'low/core/types.h': '#pragma once\n#include <mid/if.h>\n',
    'low/top/window.h': '#include "low/core/types.h"\n#include <vector>\n#include "tinyxml.h"\n',
    'low/top/window.cpp': '#include <low/top/window.h>\n#include "window.h"\n',
    'mid/Thing.h': '#include "low/top/window.h"\nint n = 1\'000; /*\n#include "high/App.cpp"\n*/\n',
    'mid/Sample.cpp': 'const char* sample = R"(\n#include "high/App.cpp"\n)";\n',
    'high/App.cpp': '#include "mid/Thing.h"\n#include "low/core/types.h"\n#include <ft2build.h>\n'
                    '#include FT_FREETYPE_H\n#define WINDOW_H TOP_WINDOW_H\n#include WINDOW_H\n',
    'low/top/names.h': '#pragma once\n#define TOP_WINDOW_H "low/top/window.h"\n',
    'tests/AppTests.cpp': '#include "high/App.cpp"\n#include "bench/Bench.h"\n',
    'bench/Bench.h': '#include "high/App.cpp"\n',
}


class LayeringCheck(unittest.TestCase):
    def test_a_house_that_keeps_to_its_table_passes(self):
        self.assertEqual(run(GOOD), (0, ''))

    def test_what_it_names(self):
        cases = [
            ('an upward include', {'mid/Thing.h': '#pragma once\n\n#include "high/App.cpp"\n'},
             'mid/Thing.h:3: mid/ may not include high/ ("high/App.cpp")'),
            ('a room above its neighbour', {'low/core/types.h': '#include "low/top/window.h"\n'},
             'low/core/types.h:1: low/core/ may not include low/top/ ("low/top/window.h")'),
            ('an include that runs back up', {'high/App.cpp': '#include "../mid/Thing.h"\n'},
             'high/App.cpp:1: "../mid/Thing.h" runs back up'),
            # The root is an include folder: <high/App.cpp> finds the same file.
            ('an upward include in angle brackets', {'mid/Thing.h': '#pragma once\n#include <high/App.cpp>\n'},
             'mid/Thing.h:2: mid/ may not include high/ (<high/App.cpp>)'),
            ('an angle-bracket include that runs back up', {'high/App.cpp': '#include <../mid/Thing.h>\n'},
             'high/App.cpp:1: <../mid/Thing.h> runs back up'),
            # Comments are blanks to the compiler, and a backslash joins two lines.
            ('a comment before the path', {'mid/Thing.h': '#include /* for the app */ "high/App.cpp"\n'},
             'mid/Thing.h:1: mid/ may not include high/ ("high/App.cpp")'),
            ('blanks and comments around include', {'mid/Thing.h': '\n  #  /**/ include/* x */<high/App.cpp>\n'},
             'mid/Thing.h:2: mid/ may not include high/ (<high/App.cpp>)'),
            ('a comment of two lines before the directive',
             {'mid/Thing.h': '/* one\n   two */ #include "high/App.cpp"\n'},
             'mid/Thing.h:2: mid/ may not include high/ ("high/App.cpp")'),
            ('a directive continued on the next line', {'mid/Thing.h': '#pragma once\n#include \\\n  "high/App.cpp"\n'},
             'mid/Thing.h:2: mid/ may not include high/ ("high/App.cpp")'),
            ('literals that hold comment openers',
             {'mid/Thing.h': 'char q = \'"\';\nconst char* p = "/* \\" //";\n'
                             'auto r = R"x(say "/*")x";\n#include "high/App.cpp"\n'},
             'mid/Thing.h:4: mid/ may not include high/ ("high/App.cpp")'),
            # What the compiler takes for an include besides the plain directive.
            ('a byte-order mark before the first line', {'mid/Thing.h': '\ufeff#include "high/App.cpp"\n'},
             'mid/Thing.h:1: mid/ may not include high/ ("high/App.cpp")'),
            ('#include_next', {'mid/Thing.h': '#pragma once\n# include_next <high/App.cpp>\n'},
             'mid/Thing.h:2: mid/ may not include high/ (<high/App.cpp>)'),
            ('the digraph of #', {'mid/Thing.h': '%:include "high/App.cpp"\n'},
             'mid/Thing.h:1: mid/ may not include high/ ("high/App.cpp")'),
            ('a macro the file defines', {'mid/Thing.h': '#define APP <high/App.cpp>\n#include APP\n'},
             'mid/Thing.h:2: mid/ may not include high/ (<high/App.cpp>)'),
            ('a macro another file defines',
             {'mid/Thing.h': '#include APP_H\n', 'tests/Names.h': '#define APP_H "high/App.cpp"\n'},
             'mid/Thing.h:1: mid/ may not include high/ ("high/App.cpp")'),
            ('a macro the tree does not define', {'mid/Thing.h': '#pragma once\n#include SOMEWHERE_H\n'},
             'mid/Thing.h:2: #include SOMEWHERE_H is unread: SOMEWHERE_H is no macro of the tree'),
            ('a macro that stands for itself', {'mid/Thing.h': '#define LOOP LOOP\n#include LOOP\n'},
             'mid/Thing.h:2: #include LOOP is unread: LOOP is no macro of the tree'),
            ('a file of no folder', {'stray/Odd.cpp': '#include "mid/Thing.h"\n'},
             'stray/Odd.cpp:1: stray/Odd.cpp lies in no folder of the table'),
            ('a cycle through two rows that allow everything',
             {'tests/Support.h': '#pragma once\n', 'bench/Bench.h': '#include "tests/Support.h"\n'},
             'the includes form a cycle: bench -> tests (bench/Bench.h:1), tests -> bench (tests/AppTests.cpp:2)'),
        ]
        for name, change, expected in cases:
            with self.subTest(name):
                status, out = run({**GOOD, **change})
                self.assertEqual(status, 1, out)
                self.assertIn(expected, out)

    def test_a_table_with_a_cycle_fails(self):
        table = TABLE.replace('low/core:\n', 'low/core: low/top\n')
        status, out = run(GOOD, table)
        self.assertEqual(status, 1)
        self.assertIn('the table has a cycle: low/core -> low/top -> low/core', out)

    def test_a_row_that_names_a_folder_without_a_row_is_refused(self):
        status, out = run(GOOD, TABLE + 'tools: nowhere\n')
        self.assertNotEqual(status, 0)


if __name__ == '__main__':
    unittest.main()
