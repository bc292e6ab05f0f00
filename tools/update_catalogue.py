#!/usr/bin/env python3
"""Brings the Polish catalogue up to date with the texts the sources translate.

Run from anywhere:  python3 tools/update_catalogue.py [--check]

Plain lupdate reads tr(), QCoreApplication::translate(), QT_TRANSLATE_NOOP*() and the .ui
forms (a form's texts are looked up in the context of its <class>, as QUiLoader does).
It does not see the texts a file passes through its own functions: any function of the file,
free or member, whatever it returns, whose "const char *" parameter reaches a lookup in the
"translation" context (translated(text[, comment]), confirm(title, question), ...), directly
or through another such function of the file, so the calls of those are read here; so are the
lookups of a constant the file chooses among literals (label = save ? "Save" : "Skip").
Nor does it read the licence pages (*License.txt, *Licenses.txt), whose own texts the program
looks up whole (VeskLicencePage), so those are read here too.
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
# A function's definition up to its body: its name (a member's without its class) and its parameters.
DEFINITION = re.compile(r'(?<![\w:.>])(?P<member>(?:\w+::)+)?(?P<name>\w+)\s*\((?P<parameters>[^()]*)\)\s*'
                        r'(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?\{')
TEXT_PARAMETER = re.compile(r'const\s+char\s*\*\s*(?:const\s+)?(?P<name>\w+)$')
# A licence page's quoted parts, its names, and its own texts (see VeskLicencePage).
LICENCE_PARTS = re.compile(r'<(pre|blockquote)\b[^>]*>.*?</\1>|<(\w+)\b[^>]*\btranslate="no"[^>]*>.*?</\2>'
                           r'|<(h[1-6]|p|li|th|td)\b[^>]*>(.*?)</\3>', re.S | re.I)
LICENCE_COMMENT = 'licence page'
STATEMENTS = {'if', 'for', 'while', 'switch', 'catch', 'return', 'sizeof'}
DIRECT_LOOKUP = re.compile(r'\btranslate(\()\s*"translation"\s*,')


def unquote(literals):
    """The text of adjacent C string literals, escapes resolved."""
    if literals is None or literals.strip() == 'nullptr':
        return None
    text = ''.join(re.findall(r'"((?:[^"\\\n]|\\.)*)"', literals))
    return bytes(text, 'utf-8').decode('unicode_escape').encode('latin-1').decode('utf-8')


def sources(endings=('.cpp', '.h', '.ui')):
    for top in SOURCE_DIRS:
        for folder, _, names in os.walk(os.path.join(ROOT, top)):
            for name in names:
                if name.endswith(endings):
                    yield os.path.join(folder, name)


def licence_pages():
    return sources(('License.txt', 'Licenses.txt'))


def licence_messages(path):
    """The own texts of a licence page, as the program looks them up: the whole content of each
    heading, paragraph, list item and table cell outside what it quotes (<pre>, <blockquote>) and
    what it marks translate="no"."""
    with open(path, encoding='utf-8') as f:
        page = f.read()
    return [(HELPER_CONTEXT, ' '.join(part.group(4).split()), LICENCE_COMMENT)
            for part in LICENCE_PARTS.finditer(page) if part.group(3) and part.group(4).strip()]


class Parameter:
    """One parameter of a function: its name, its default, and whether it is a text (const char *)."""

    def __init__(self, declaration):
        declaration, _, default = declaration.partition('=')
        declaration = declaration.strip()
        text = TEXT_PARAMETER.match(declaration)
        self.text = bool(text)
        self.name = text.group('name') if text else (re.findall(r'\w+', declaration) or [''])[-1]
        self.default = default.strip() or None


class Helper:
    """A function of the file that looks up texts passed to it.

    Each of its lookups is (the text's parameter, how the comment is found): ('fixed', comment),
    ('argument', parameter, fallback) for the comment a call passes, the fallback standing in
    for a null one, or ('unknown',).
    """

    def __init__(self, definition, body, parameters, constant):
        self.definition = definition
        self.body = body
        self.parameters = parameters
        self.constant = constant
        self.lookups = []


def body_end(code, start):
    """Where the block whose '{' is at start ends, past its '}'."""
    depth, i = 0, start
    while i < len(code):
        c = code[i]
        if c == '"' or c == "'":
            literal = re.compile(r'%s(?:[^%s\\\n]|\\.)*%s' % (c, c, c)).match(code, i)
            i = literal.end() if literal else i + 1
            continue
        if code.startswith('//', i) or code.startswith('/*', i):
            close = code.find('\n' if code[i + 1] == '/' else '*/', i + 2)
            i = len(code) if close < 0 else close + 1
            continue
        if c == '{':
            depth += 1
        elif c == '}':
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def comment_source(expression, parameters, constant=lambda name: None):
    """How a comment expression comes from the parameters of its function: ('fixed', comment),
    ('argument', parameter, fallback), or ('unknown',) for one worked out at run time."""
    expression = (expression or 'nullptr').strip()
    if re.fullmatch(LITERALS, expression):
        return ('fixed', unquote(expression))
    if expression == 'nullptr':
        return ('fixed', None)
    names = [parameter.name for parameter in parameters]
    if expression in names:
        return ('argument', names.index(expression), None)
    fallback = re.fullmatch(r'(\w+)\s*\?\s*\1\s*:\s*(%s)' % LITERALS, expression)
    if fallback and fallback.group(1) in names:
        return ('argument', names.index(fallback.group(1)), unquote(fallback.group(2)))
    named = constant(expression)
    return ('fixed', named) if named is not None else ('unknown',)


def passed_comment(source, arguments, parameters, caller_parameters=(), constant=lambda name: None):
    """How the comment of a lookup comes out of a call with these arguments, as comment_source tells."""
    if source[0] != 'argument':
        return source
    _, at, fallback = source
    given = arguments[at] if at < len(arguments) else parameters[at].default
    found = comment_source(given, caller_parameters, constant)
    if found == ('fixed', None):
        return ('fixed', fallback)
    if found[0] == 'argument' and found[2] is None:
        return ('argument', found[1], fallback)
    return found


def named_constant(code, at):
    """The text of a named C string constant defined in the code before a place, if any."""
    def constant(name):
        if not re.fullmatch(r'\w+', name):
            return None
        definitions = re.findall(r'\bconst\s+char\s*\*\s*(?:const\s+)?%s\s*=\s*(%s)\s*;' % (re.escape(name), LITERALS),
                                 code[:at])
        return unquote(definitions[-1]) if definitions else None
    return constant


def choices(expression):
    """The texts an expression gives: a literal, or literals chosen between with ?:; None for any
    other expression."""
    expression = expression.strip()
    if re.fullmatch(LITERALS, expression):
        return [unquote(expression)]
    depth, question, nested, i = 0, -1, 0, 0
    while i < len(expression):
        c = expression[i]
        if c == '"':
            i = re.compile(LITERAL).match(expression, i).end()
            continue
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
        elif depth == 0 and c == '?':
            if question < 0:
                question = i
            else:
                nested += 1
        elif depth == 0 and c == ':' and question >= 0 and not expression.startswith('::', i) \
                and expression[i - 1] != ':':
            if nested == 0:
                first, second = choices(expression[question + 1:i]), choices(expression[i + 1:])
                return first + second if first is not None and second is not None else None
            nested -= 1
        i += 1
    return None


def constant_messages(path):
    """(context, source, comment) of each lookup whose text is a constant of the file chosen among
    literals: const char *label = remove ? "Remove" : "Keep"; translate("translation", label)."""
    with open(path, encoding='utf-8') as f:
        code = f.read()
    found = []
    for lookup in DIRECT_LOOKUP.finditer(code):
        arguments, _ = split_arguments(code, lookup.start(1))
        if len(arguments) < 2 or not re.fullmatch(r'\w+', arguments[1]):
            continue
        definitions = re.findall(r'\bconst\s+char\s*\*\s*(?:const\s+)?%s\s*=([^;]*);' % re.escape(arguments[1]),
                                 code[:lookup.start()])
        texts = choices(definitions[-1]) if definitions else None
        comment = comment_source(arguments[2] if len(arguments) > 2 else None, (),
                                 named_constant(code, lookup.start()))
        found += [(HELPER_CONTEXT, text, comment[1] if comment[0] == 'fixed' else None) for text in texts or []]
    return found


def file_helpers(code):
    """The functions of a file that look up the texts passed to them, directly or through each other.

    A text is any "const char *" parameter that reaches translate("translation", text[, comment])
    or the text of another such function; the function may return anything and take more.
    """
    candidates = []
    for definition in DEFINITION.finditer(code):
        if definition.group('name') in STATEMENTS:
            continue
        parameters = [Parameter(p) for p in split_arguments('(' + definition.group('parameters') + ')', 0)[0] if p]
        if any(parameter.text for parameter in parameters):
            body = code[definition.end() - 1:body_end(code, definition.end() - 1)]
            candidates.append(Helper(definition, body, parameters, named_constant(code, definition.end())))
    helpers = {}
    while True:
        added = False
        for candidate in candidates:
            if candidate.lookups:
                continue
            candidate.lookups = lookups_in(candidate, helpers)
            if candidate.lookups:
                helpers.setdefault(candidate.definition.group('name'), []).append(candidate)
                added = True
        if not added:
            return helpers


def lookups_in(helper, helpers):
    """The lookups of the helper's own texts in its body, direct or through a known helper."""
    texts = {parameter.name: i for i, parameter in enumerate(helper.parameters) if parameter.text}
    found = []
    for direct in DIRECT_LOOKUP.finditer(helper.body):
        arguments, _ = split_arguments(helper.body, direct.start(1))
        if len(arguments) > 1 and arguments[1] in texts:
            found.append((texts[arguments[1]], comment_source(arguments[2] if len(arguments) > 2 else None,
                                                              helper.parameters, helper.constant)))
    for name, known in helpers.items():
        for call in re.finditer(r'(?<![\w:.>])%s(\()' % re.escape(name), helper.body):
            arguments, _ = split_arguments(helper.body, call.start(1))
            for other in known:
                for text, comment in other.lookups:
                    if text < len(arguments) and arguments[text] in texts:
                        found.append((texts[arguments[text]], passed_comment(
                            comment, arguments, other.parameters, helper.parameters, helper.constant)))
    return found


def helper_messages(path):
    """(context, source, comment) of each call of a file's function that looks its texts up."""
    with open(path, encoding='utf-8') as f:
        code = f.read()
    found = []
    for name, helpers in file_helpers(code).items():
        for helper in helpers:
            found += helper_calls(code, name, helper)
    return found


def helper_calls(code, name, helper):
    """The texts the calls of one helper pass. A free function's calls follow it; a member's may
    come anywhere in the file, and through an object."""
    definition = helper.definition
    ends = definition.end() - 1 + len(helper.body)
    if definition.group('member'):
        calls = [call for call in re.finditer(r'(?:(?<![\w:.>])|(?<=->)|(?<=\.))%s(\()' % re.escape(name), code)
                 if not definition.start() <= call.start() < ends]
    else:
        calls = re.compile(r'(?<![\w:.>])%s(\()' % re.escape(name)).finditer(code, ends)
    found = []
    for call in calls:
        arguments, _ = split_arguments(code, call.start(1))
        for text_at, comment in helper.lookups:
            if text_at >= len(arguments):
                continue
            # A comment worked out at run time finds the text's entry without a comment.
            given = passed_comment(comment, arguments, helper.parameters, constant=named_constant(code, call.start()))
            given = given[1] if given[0] == 'fixed' else None
            text = arguments[text_at]
            if re.fullmatch(LITERALS, text):
                found.append((HELPER_CONTEXT, unquote(text), given))
                continue
            table = re.match(r'(\w+)\s*\[', text)
            if table:
                column = comment[1] if comment[0] == 'argument' and comment[1] < len(arguments) else None
                found += [(HELPER_CONTEXT, cell, cell_comment) for cell, cell_comment in
                          table_texts(code, table.group(1), text,
                                      arguments[column] if column is not None else None, given)]
    return found


def table_texts(code, table_name, looked_up, comment, given):
    """(text, comment) of the cells of a table of texts that a call with these arguments looks up.

    A table is one-dimensional (texts[] or texts[Count]) or has rows of texts (texts[][2] or
    texts[Count][2]). A call naming a fixed column looks up that column, and takes its comment
    from another column of the same row when its second argument names one:
    translated(table[i][0], table[i][1]). A call whose column is worked out at run time
    (table[list][present ? 1 : 0]) may look up any cell. The comment is otherwise the given one.
    """
    table = re.search(r'\b%s\s*\[[^\[\]]*\]\s*(\[[^\[\]]*\])?\s*=\s*\{(.*?)\};' % re.escape(table_name), code, re.S)
    if not table:
        return []
    if not table.group(1):
        return [(unquote(t), given) for t in re.findall(LITERALS, table.group(2))]
    rows = [[unquote(t) for t in re.findall(LITERALS, row)] for row in re.findall(r'\{([^{}]*)\}', table.group(2))]
    cell = r'%s\s*\[[^\[\]]*\]\s*\[\s*(\d+)\s*\]$' % re.escape(table_name)
    column = re.match(cell, looked_up)
    if not column:
        return [(cell_text, given) for row in rows for cell_text in row]
    text_at = int(column.group(1))
    comment = re.match(cell, comment) if comment else None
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
            extracted += helper_messages(path) + constant_messages(path) + table_messages(path)
    for path in licence_pages():
        extracted += licence_messages(path)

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
