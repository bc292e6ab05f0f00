#!/usr/bin/env python3
"""Brings the Polish catalogue up to date with the texts the sources translate.

Run from anywhere:  python3 tools/update_catalogue.py [--check]

Plain lupdate reads tr(), QCoreApplication::translate(), QT_TRANSLATE_NOOP*() and the .ui
forms (a form's texts are looked up in the context of its <class>, as QUiLoader does).
It does not see the file-local helpers (translated(text[, comment]), label(text), ...) that
look texts up in the "translation" context with a comment of their own, directly or through
another helper of the same file, so those calls are read here.
New texts join the catalogue unfinished (or with a translation an identical text already
has elsewhere); nothing already in it is dropped or changed.
--check lists the texts still untranslated and exits non-zero when there are any.
"""

import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CATALOGUE = os.path.join(ROOT, 'src', 'gui', 'language', 'translations', 'vesk_pl_PL.ts')
SOURCE_DIRS = ('src', 'theme')
HELPER_CONTEXT = 'translation'

LITERAL = r'"(?:[^"\\\n]|\\.)*"'
LITERALS = r'(?:%s\s*)+' % LITERAL
HELPER_DEF = re.compile(r'QString\s+(?P<name>\w+)\s*\(\s*const\s+char\s*\*\s*(?P<text>\w+)\s*(?:,\s*const\s+char\s*\*\s*(?P<comment>\w+)\s*(?:=\s*(?P<default>%s|nullptr))?)?\)\s*\{(?P<body>.*?)\}' % LITERAL, re.S)
# A lookup of the helper's text: translate("translation", text[, comment]) or helper(text[, comment]).
LOOKUP = r'(?:(?<![\w:.>])(?:%s)\(|\btranslate\(\s*"translation"\s*,)\s*%s\s*(?:,\s*(?P<argument>[^()]*?))?\s*\)'
DIRECT_CALL = r'(?<![\w:.>])%s\(\s*(%s)(?:,\s*(%s|nullptr))?\s*\)'
INDIRECT_CALL = r'(?<![\w:.>])%s(\()\s*(\w+)\s*\['


def unquote(literals):
    """The text of adjacent C string literals, escapes resolved."""
    if literals is None or literals.strip() == 'nullptr':
        return None
    text = ''.join(re.findall(r'"((?:[^"\\\n]|\\.)*)"', literals))
    return bytes(text, 'utf-8').decode('unicode_escape').encode('latin-1').decode('utf-8')


def sources():
    for top in SOURCE_DIRS:
        for folder, _, names in os.walk(os.path.join(ROOT, top)):
            for name in names:
                if name.endswith(('.cpp', '.h', '.ui')):
                    yield os.path.join(folder, name)


def helper_comments(code):
    """The file-local helpers that look their text up: name -> (where it ends, its comment).

    The comment is a function of the comment a call passes (None when it passes none).
    """
    helpers = {}
    definitions = list(HELPER_DEF.finditer(code))
    while True:
        known = '|'.join(re.escape(name) for name in helpers) or r'(?!)'
        added = False
        for definition in definitions:
            if definition.group('name') in helpers:
                continue
            lookup = re.search(LOOKUP % (known, re.escape(definition.group('text'))), definition.group('body'))
            if not lookup:
                continue
            through = re.match(r'(\w+)\(', lookup.group(0))
            inner = helpers[through.group(1)][1] if through and through.group(1) in helpers else (lambda given: given)
            helpers[definition.group('name')] = (definition.end(), passed_comment(definition, lookup, inner))
            added = True
        if not added:
            return helpers


def passed_comment(definition, lookup, inner):
    """How a helper turns the comment of its call into the comment of its lookup."""
    argument = (lookup.group('argument') or '').strip()
    parameter = definition.group('comment')
    default = unquote(definition.group('default'))
    fallback = re.search(r'\?\s*\w+\s*:\s*(%s)' % LITERAL, argument)
    if fallback:
        default = unquote(fallback.group(1))
    if re.fullmatch(LITERALS, argument):
        fixed = unquote(argument)
        return lambda given: inner(fixed)
    if parameter and re.search(r'\b%s\b' % re.escape(parameter), argument):
        return lambda given: inner(given if given is not None else default)
    return lambda given: inner(None)


def helper_messages(path):
    """(context, source, comment) of each call of a file-local helper that looks its text up."""
    with open(path, encoding='utf-8') as f:
        code = f.read()
    found = []
    for name, (after, comment_for) in helper_comments(code).items():
        for call in re.compile(DIRECT_CALL % (re.escape(name), LITERALS, LITERALS)).finditer(code, after):
            found.append((HELPER_CONTEXT, unquote(call.group(1)), comment_for(unquote(call.group(2)))))
        for call in re.compile(INDIRECT_CALL % re.escape(name)).finditer(code, after):
            arguments, _ = split_arguments(code, call.start(1))
            found += [(HELPER_CONTEXT, text, comment_for(comment))
                      for text, comment in table_texts(code, call.group(2), arguments)]
    return found


def table_texts(code, table_name, arguments):
    """(text, comment) of the cells of a table of texts that a call with these arguments looks up.

    A table is one-dimensional (texts[] or texts[Count]) or has rows of texts (texts[][2] or
    texts[Count][2]). A call naming a fixed column looks up that column, and takes its comment
    from another column of the same row when its second argument names one:
    translated(table[i][0], table[i][1]). A call whose column is worked out at run time
    (table[list][present ? 1 : 0]) may look up any cell. The comment is otherwise the call's
    second argument when that is a literal.
    """
    table = re.search(r'\b%s\s*\[[^\[\]]*\]\s*(\[[^\[\]]*\])?\s*=\s*\{(.*?)\};' % re.escape(table_name), code, re.S)
    if not table:
        return []
    given = unquote(arguments[1]) if len(arguments) > 1 and re.fullmatch(LITERALS, arguments[1]) else None
    if not table.group(1):
        return [(unquote(t), given) for t in re.findall(LITERALS, table.group(2))]
    rows = [[unquote(t) for t in re.findall(LITERALS, row)] for row in re.findall(r'\{([^{}]*)\}', table.group(2))]
    cell = r'%s\s*\[[^\[\]]*\]\s*\[\s*(\d+)\s*\]$' % re.escape(table_name)
    column = re.match(cell, arguments[0])
    if not column:
        return [(text, given) for row in rows for text in row]
    text_at = int(column.group(1))
    comment = re.match(cell, arguments[1]) if len(arguments) > 1 else None
    comment_at = int(comment.group(1)) if comment else None
    return [(row[text_at], row[comment_at] if comment_at is not None and comment_at < len(row) else given)
            for row in rows if text_at < len(row)]


def split_arguments(code, start):
    """The top-level arguments of the call whose '(' is at start, and where the call ends."""
    depth, current, arguments, i = 0, '', [], start
    while i < len(code):
        c = code[i]
        if c == '"':
            end = re.compile(LITERAL).match(code, i).end()
            current += code[i:end]
            i = end
            continue
        if c in '({[':
            depth += 1
            if depth == 1:
                i += 1
                continue
        elif c in ')}]':
            depth -= 1
            if depth == 0:
                arguments.append(current.strip())
                return arguments, i
        elif c == ',' and depth == 1:
            arguments.append(current.strip())
            current = ''
            i += 1
            continue
        current += c
        i += 1
    return arguments, i


# The settings pages are tables: (label argument, comment argument) of each row maker.
ROW_MAKERS = {'check': (1, 5), 'radio': (1, 5), 'spin': (1, 7), 'row': (2, 4), 'combo': (1, 4), 'button': (1, None)}


def table_messages(path):
    """Texts of a file whose rows, groups and choices are looked up in the "translation" context."""
    with open(path, encoding='utf-8') as f:
        code = f.read()
    if 'struct Row' not in code or 'struct Choice' not in code:
        return []

    def resolve(argument, at):
        if argument is None or argument == 'nullptr':
            return None
        if argument.startswith('"'):
            return unquote(argument)
        names = list(re.finditer(r'static const char \*const %s = (%s);' % (re.escape(argument), LITERAL), code[:at]))
        return unquote(names[-1].group(1)) if names else None

    found = []
    for call in re.finditer(r'\b(%s)\(' % '|'.join(ROW_MAKERS), code):
        arguments, _ = split_arguments(code, call.end() - 1)
        label, comment = ROW_MAKERS[call.group(1)]
        if len(arguments) <= label or not arguments[label].startswith('"'):
            continue
        given = resolve(arguments[comment], call.start()) if comment is not None and len(arguments) > comment else None
        found.append((HELPER_CONTEXT, unquote(arguments[label]), given or 'nc'))
        if call.group(1) == 'spin' and len(arguments) > 8 and arguments[8].endswith('Translated'):
            found.append((HELPER_CONTEXT, resolve(arguments[5], call.start()), 'nc'))
    for group in re.finditer(r'Group \w+ \{(%s), (\w+|%s)\}' % (LITERAL, LITERAL), code):
        found.append((HELPER_CONTEXT, unquote(group.group(1)), resolve(group.group(2), group.start())))
    for choice in re.finditer(r'\{(%s), (%s), (\w+|%s)\}' % (LITERAL, LITERAL, LITERAL), code):
        if unquote(choice.group(2)):
            found.append((HELPER_CONTEXT, unquote(choice.group(2)), resolve(choice.group(3), choice.start()) or 'nc'))
    return found


def lupdate_messages(files):
    with tempfile.TemporaryDirectory() as tmp:
        listing = os.path.join(tmp, 'files.txt')
        with open(listing, 'w') as f:
            f.write('\n'.join(files))
        ts = os.path.join(tmp, 'plain.ts')
        subprocess.run(['lupdate', '-silent', '-locations', 'none', '@' + listing, '-ts', ts], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        found = []
        for context in ET.parse(ts).getroot().iter('context'):
            name = context.findtext('name')
            for message in context.iter('message'):
                found.append((name, message.findtext('source'), message.findtext('comment')))
        return found


def key(context, source, comment):
    return (context, source, comment or '')


def main():
    check = '--check' in sys.argv[1:]
    files = sorted(sources())
    extracted = lupdate_messages(files)
    for path in files:
        if path.endswith('.cpp'):
            extracted += helper_messages(path) + table_messages(path)

    tree = ET.parse(CATALOGUE)
    root = tree.getroot()
    contexts = {c.findtext('name'): c for c in root.iter('context')}
    known = {}
    by_source = {}
    for context in root.iter('context'):
        name = context.findtext('name')
        for message in context.iter('message'):
            translation = message.find('translation')
            known[key(name, message.findtext('source'), message.findtext('comment'))] = translation
            if translation is not None and translation.get('type') is None and translation.text:
                by_source.setdefault(message.findtext('source'), translation.text)

    added = 0
    for context_name, source, comment in extracted:
        if not source or key(context_name, source, comment) in known:
            continue
        context = contexts.get(context_name)
        if context is None:
            context = ET.SubElement(root, 'context')
            ET.SubElement(context, 'name').text = context_name
            contexts[context_name] = context
        message = ET.SubElement(context, 'message')
        ET.SubElement(message, 'source').text = source
        if comment:
            ET.SubElement(message, 'comment').text = comment
        translation = ET.SubElement(message, 'translation')
        if source in by_source:
            translation.text = by_source[source]
        else:
            translation.set('type', 'unfinished')
        known[key(context_name, source, comment)] = translation
        added += 1

    missing = [k for k, t in known.items() if t is None or t.get('type') == 'unfinished' or not t.text]
    if check:
        for context_name, source, comment in missing:
            print('%s\t%s\t%s' % (context_name, source.replace('\n', '\\n'), comment))
        return 1 if missing or added else 0

    ET.indent(tree, space='    ')
    with open(CATALOGUE, 'w', encoding='utf-8') as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
        f.write(ET.tostring(root, encoding='unicode'))
        f.write('\n')
    print('%d texts added, %d untranslated' % (added, len(missing)), file=sys.stderr)
    return 0


if __name__ == '__main__':
    sys.exit(main())
