"""The catalogue tool finds the texts a file passes through its own functions and constants,
and fails on a lookup whose text it cannot read."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, '..', '..', '..', 'tools', 'update_catalogue.py')
sys.path.insert(0, os.path.dirname(TOOL))
import update_catalogue  # noqa: E402


def fixture(name):
    return os.path.join(HERE, 'fixtures', name)


class CatalogueTool(unittest.TestCase):
    def test_texts_passed_through_helpers(self):
        found = set(update_catalogue.file_messages(fixture('helpers.cpp')))
        expected = {
            ('translation', 'Removing all', 'message box title'),
            ('translation', 'Remove all?', 'removing'),
            ('translation', 'Removing one', 'message box title'),
            ('translation', 'Remove it?', 'removing'),
            ('translation', 'Sticky', 'stays visible'),
            ('translation', 'Group', 'box'),
            ('translation', 'Disk full', None),
            ('translation', 'Remove', 'remove contact'),
            ('translation', 'Rename', 'nc'),
            ('translation', 'Skip', 'robot'),
            ('translation', 'Save', 'robot'),
            ('translation', 'Delete', 'robot'),
        }
        self.assertEqual(found, expected)
        # The text worked out at run time is listed.
        self.assertEqual([entry[2] for entry in update_catalogue.unresolved_lookups(fixture('helpers.cpp'))],
                         ['name'])

    def test_defaults_scopes_variables_raw_literals_and_lambdas(self):
        found = set(update_catalogue.file_messages(fixture('lookups.cpp')))
        expected = {
            ('translation', 'Up', 'direction'),
            ('translation', 'Down', 'direction'),
            ('translation', 'Blocked', 'labelled'),
            ('translation', 'Raised', 'labelled'),
            ('translation', 'Lowered', 'labelled'),
            ('translation', 'Say "hi" (twice)', 'labelled'),
            ('translation', 'Raw )" text', 'labelled'),
            ('translation', 'Item one', 'item'),
        }
        self.assertEqual(found, expected)
        unresolved = update_catalogue.unresolved_lookups(fixture('lookups.cpp'))
        self.assertEqual([(line, expression) for _, line, expression in unresolved],
                         [(42, 'title.toUtf8().constData()'), (43, 'unknown')])

    def test_run_on_a_tree(self):
        """The tool as CI runs it: new texts join the catalogue, a lookup it cannot read is
        named with its place and fails the run and the check, and a clean tree passes."""
        with tempfile.TemporaryDirectory() as tree:
            shutil.copytree(fixture('tree'), tree, dirs_exist_ok=True)
            catalogue = os.path.join(tree, 'src', 'gui', 'language', 'translations', 'vesk_pl_PL.ts')

            def run(*options):
                return subprocess.run([sys.executable, TOOL, '--root', tree, *options], capture_output=True,
                                      text=True)

            def entries():
                return {(m.findtext('source'), m.findtext('comment'), m.findtext('translation'),
                         m.find('translation').get('type')) for m in ET.parse(catalogue).getroot().iter('message')}

            updated = run()
            self.assertEqual(updated.returncode, 1)
            self.assertIn('src/window.cpp:14: the text looked up is not read: name.toUtf8().constData()',
                          updated.stderr)
            self.assertEqual(entries(), {('Known', 'window', 'Znany', None), ('New one', 'window', '', 'unfinished')})
            checked = run('--check')
            self.assertEqual(checked.returncode, 1)
            self.assertIn('translation\tNew one\twindow', checked.stdout)
            self.assertIn('name.toUtf8().constData()', checked.stderr)

            source = os.path.join(tree, 'src', 'window.cpp')
            with open(source) as f:
                code = f.read()
            with open(source, 'w') as f:
                f.write(code.replace('translated(name.toUtf8().constData())', 'name'))
            with open(catalogue) as f:
                text = f.read()
            with open(catalogue, 'w') as f:
                f.write(text.replace('<translation type="unfinished" />', '<translation>Nowy</translation>'))
            self.assertEqual(run('--check').returncode, 0)


if __name__ == '__main__':
    unittest.main()
