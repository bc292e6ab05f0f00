"""The catalogue tool finds the texts a file passes through its own functions and constants."""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', 'tools'))
import update_catalogue  # noqa: E402


class CatalogueTool(unittest.TestCase):
    def test_texts_passed_through_helpers(self):
        fixture = os.path.join(HERE, 'fixtures', 'helpers.cpp')
        found = set(update_catalogue.helper_messages(fixture) + update_catalogue.constant_messages(fixture))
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


if __name__ == '__main__':
    unittest.main()
