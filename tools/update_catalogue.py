#!/usr/bin/env python3
"""Brings the Polish catalogue up to date with the texts the sources translate.

Run from anywhere:  python3 tools/update_catalogue.py [--check] [--root FOLDER]

Plain lupdate reads tr(), QCoreApplication::translate(), QT_TRANSLATE_NOOP*() and the .ui
forms (a form's texts are looked up in the context of its <class>, as QUiLoader does).
It does not see the texts a file passes through its own functions: any function of the file,
free or member or a lambda kept under a name, whatever it returns and whatever defaults it
has, whose "const char *" parameter reaches a lookup in the "translation" context
(translated(text[, comment]), confirm(title, question), ...), directly or through another
such function of the file, so the calls of those are read here; so are the
lookups of a constant or variable of the function (or of the file) that holds literals
(label = save ? "Save" : "Skip"; text = "Blocked"), and raw string literals.
Nor does it read the licence pages (*License.txt, *Licenses.txt), whose own texts the program
looks up whole (VeskLicencePage), so those are read here too.
A lookup in the "translation" context whose text is none of these (a text worked out at run
time, a parameter of a function that is not read as above) is listed, and the tool fails: its
text would never reach the catalogue. Texts read from a field of a table's row (row.label,
rows.at(i).label, event->name) are that table's business: they are marked where they are
written (QT_TRANSLATE_NOOP*) or entered by hand; a licence page's are read from the page.
New texts join the catalogue unfinished (or with a translation an identical text already
has elsewhere); nothing already in it is dropped or changed.
--check lists the texts still untranslated and exits non-zero when there are any, or when a
lookup is not read.
--root reads the sources and the catalogue of another tree laid out as this one.
"""

import argparse
import bisect
import functools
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
# A name followed by parentheses: a function's definition when its body follows them.
NAMED_PARENTHESES = re.compile(r'(?<![\w:.>])(?P<member>(?:\w+::)+)?(?P<name>\w+)\s*(?P<open>\()')
BODY_OPENS = re.compile(r'\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?(?:final\s*)?\{')
# A lambda kept under a name, called as a function of the block that holds it.
NAMED_LAMBDA = re.compile(r'\bauto\s*&{0,2}\s*(?P<name>\w+)\s*=\s*\[[^\]]*\]\s*(?P<open>\()')
LAMBDA_BODY_OPENS = re.compile(r'\s*(?:mutable\s*)?(?:noexcept\s*)?(?:->\s*[\w:<>*& ]+?\s*)?\{')
# Texts marked for lupdate, which reads them itself.
MARKED = re.compile(r'QT_TRANSLATE_NOOP\w*\s*\((?:%s|[^()"])*\)' % LITERAL)
TEXT_PARAMETER = re.compile(r'const\s+char\s*\*\s*(?:const\s+)?(?P<name>\w+)$')
# A licence page's quoted parts, its names, and its own texts (see VeskLicencePage).
LICENCE_PARTS = re.compile(r'<(pre|blockquote)\b[^>]*>.*?</\1>|<(\w+)\b[^>]*\btranslate="no"[^>]*>.*?</\2>'
                           r'|<(h[1-6]|p|li|th|td)\b[^>]*>(.*?)</\3>', re.S | re.I)
LICENCE_COMMENT = 'licence page'
STATEMENTS = {'if', 'for', 'while', 'switch', 'catch', 'return', 'sizeof'}
DIRECT_LOOKUP = re.compile(r'\btranslate(\()\s*"translation"\s*,')
# What may hide a quote, a bracket or a name from the readers: comments and literals.
HIDING = re.compile(r'//|/\*|"|\'|(?<!\w)(?:u8|[uUL])?R"(?P<delimiter>[^()\\\s"]{0,16})\(')
# An expression up to the ';' that ends it, literals included.
EXPRESSION = r'((?:%s|[^;"])*);' % LITERAL


def set_root(root):
    global ROOT, CATALOGUE
    ROOT = os.path.abspath(root)
    CATALOGUE = os.path.join(ROOT, 'src', 'gui', 'language', 'translations', 'vesk_pl_PL.ts')
    parsed.cache_clear()


def unquote(literals):
    """The text of adjacent C string literals, escapes resolved."""
    if literals is None or literals.strip() == 'nullptr':
        return None
    text = ''.join(re.findall(r'"((?:[^"\\\n]|\\.)*)"', literals))
    return bytes(text, 'utf-8').decode('unicode_escape').encode('latin-1').decode('utf-8')


def plain_code(code):
    """The code with its comments blanked and its raw string literals written as ordinary ones,
    lines kept where they were, so that no quote, bracket or name in either misleads a reader."""
    out, i = [], 0
    while True:
        found = HIDING.search(code, i)
        if not found:
            out.append(code[i:])
            return ''.join(out)
        out.append(code[i:found.start()])
        at, token = found.start(), found.group(0)
        if token == '//':
            close = code.find('\n', at)
            i = len(code) if close < 0 else close
            out.append(' ' * (i - at))
        elif token == '/*':
            close = code.find('*/', at + 2)
            i = len(code) if close < 0 else close + 2
            out.append(re.sub(r'[^\n]', ' ', code[at:i]))
        elif found.group('delimiter') is not None:
            closing = ')' + found.group('delimiter') + '"'
            close = code.find(closing, found.end())
            if close < 0:
                out.append(token)
                i = found.end()
                continue
            text = code[found.end():close]
            out.append('"%s"' % text.replace('\\', '\\\\').replace('"', '\\"').replace('\n', '\\n'))
            out.append('\n' * text.count('\n'))
            i = close + len(closing)
        else:
            i = literal_end(code, at)
            out.append(code[at:i])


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


class Definition:
    """A function's definition: its name (a member's without its class), its parameters, its body."""

    def __init__(self, code, named, arguments, brace):
        self.name = named.group('name')
        self.member = named.groupdict().get('member')
        self.start = named.start()
        self.parameters = [Parameter(argument) for argument in arguments if argument]
        self.body_start = brace
        self.body_end = body_end(code, brace)
        self.body = code[brace:self.body_end]
        # Where its calls may come: a lambda's end with the block that holds it.
        self.reach = len(code)

    def holds(self, at):
        return self.body_start <= at < self.body_end


class Helper:
    """A function of the file that looks up texts passed to it.

    Each of its lookups is (the text's parameter, how the comment is found): ('fixed', comment),
    ('argument', parameter, fallback) for the comment a call passes, the fallback standing in
    for a null one, or ('unknown',).
    """

    def __init__(self, definition):
        self.definition = definition
        self.parameters = definition.parameters
        self.lookups = []

    def text_parameter(self, name):
        """The place of the text parameter so named, or None."""
        for i, parameter in enumerate(self.parameters):
            if parameter.text and parameter.name == name:
                return i
        return None


class Source:
    """A source file as the readers take it, with its functions and what each place of it sees."""

    def __init__(self, path):
        self.path = path
        with open(path, encoding='utf-8') as f:
            self.code = plain_code(f.read())
        self.definitions = []
        lambdas = []
        for pattern, opening, found in ((NAMED_PARENTHESES, BODY_OPENS, self.definitions),
                                        (NAMED_LAMBDA, LAMBDA_BODY_OPENS, lambdas)):
            for named in pattern.finditer(self.code):
                if named.group('name') in STATEMENTS:
                    continue
                arguments, close = split_arguments(self.code, named.start('open'))
                opens = opening.match(self.code, close + 1) if close < len(self.code) else None
                if opens:
                    found.append(Definition(self.code, named, arguments, opens.end() - 1))
        # The outermost bodies: a place inside one belongs to that function, any other to the file.
        self.bodies = []
        for definition in sorted(self.definitions, key=lambda d: d.body_start):
            if not self.bodies or definition.body_start >= self.bodies[-1][1]:
                self.bodies.append((definition.body_start, definition.body_end))
        self.body_starts = [body[0] for body in self.bodies]
        for definition in lambdas:
            block = self.scope(definition.start)
            definition.reach = block[1] if block else len(self.code)
        self.definitions += lambdas
        self.helpers = {}
        self.unresolved = []

    def scope(self, at):
        """The function body a place belongs to, or None for the file's own."""
        i = bisect.bisect_right(self.body_starts, at) - 1
        return self.bodies[i] if i >= 0 and at < self.bodies[i][1] else None

    def line(self, at):
        return self.code.count('\n', 0, at) + 1

    def named_texts(self, name, at):
        """The texts a named C string constant or variable may hold at a place: its definition the
        place sees (the last before it in the same function or in the file's own scope) and the
        texts assigned to it afterwards in its function; None when there is no such definition or
        any of them is not literals, or literals chosen between with ?:."""
        if not re.fullmatch(r'\w+', name):
            return None
        scope = self.scope(at)
        definition, texts = None, None
        assigned = r'\bconst\s+char\s*(?:\*\s*(?P<fixed>const\s+)?%s|%s\s*\[\s*\])\s*=\s*%s' % (name, name, EXPRESSION)
        walked = r'\bfor\s*\(\s*const\s+char\s*\*\s*(?P<fixed>const\s+)?%s\s*:\s*\{(?P<list>(?:%s|[\s,])*)\}' \
            % (name, LITERAL)
        for pattern in (assigned, walked):
            for found in re.finditer(pattern, self.code[:at]):
                if self.scope(found.start()) in (None, scope) \
                        and (not definition or found.start() > definition.start()):
                    definition = found
                    texts = choices(found.group(2)) if pattern is assigned else \
                        [unquote(each) for each in re.findall(LITERALS, found.group('list'))]
        if definition is None:
            return None
        own = self.scope(definition.start())
        if own is not None and not definition.group('fixed') and texts is not None:
            assigned = re.compile(r'(?<![\w.>:])%s\s*=(?!=)\s*%s' % (name, EXPRESSION))
            for assignment in assigned.finditer(self.code, definition.end(), own[1]):
                more = choices(assignment.group(1))
                if more is None:
                    return None
                texts += more
        return texts

    def constant(self, at):
        """A lookup of the one text a named constant holds at a place, for comments."""
        def text(name):
            texts = self.named_texts(name, at)
            return texts[0] if texts and len(texts) == 1 else None
        return text

    def texts(self, expression, at):
        """The texts an expression gives at a place: literals, literals chosen between, or a named
        constant or variable holding those; None for any other expression."""
        found = choices(expression)
        return found if found is not None else self.named_texts(expression.strip(), at)

    def passed_on(self, expression, at):
        """Whether a text is a text parameter of a function that looks it up here, whose own
        calls are read instead."""
        return any(helper.definition.holds(at) and helper.text_parameter(expression) is not None
                   for known in self.helpers.values() for helper in known)

    def unresolved_lookup(self, expression, at):
        """Lists a lookup whose text cannot be read, unless it comes from a field of a table."""
        expression = ' '.join(expression.split())
        step = r'\s*(?:\.|->)\s*\w+'
        row = r'(?:%s|\s*\[[^\[\]]*\]|\s*(?:\.|->)\s*(?:at|value)\s*\([^()]*\))' % step
        if re.fullmatch(r'\w+%s*%s' % (row, step), expression):
            return
        self.unresolved.append((os.path.relpath(self.path, ROOT), self.line(at), expression))


def literal_end(code, start):
    """Where the string or character literal at start ends; past the quote when it begins none
    (a digit separator, a quote left open)."""
    quote = code[start]
    if quote == "'" and start > 0 and code[start - 1].isalnum() and code[start + 2:start + 3] != "'":
        return start + 1
    literal = re.compile(r'%s(?:[^%s\\\n]|\\.)*%s' % (quote, quote, quote)).match(code, start)
    return literal.end() if literal else start + 1


def body_end(code, start):
    """Where the block whose '{' is at start ends, past its '}' (the code as plain_code gives it)."""
    depth, i = 0, start
    while i < len(code):
        c = code[i]
        if c == '"' or c == "'":
            i = literal_end(code, i)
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


def choices(expression):
    """The texts an expression gives: a literal, or literals chosen between with ?:; none for a null
    text or texts marked for lupdate; None for any other expression."""
    expression = expression.strip()
    if re.fullmatch(LITERALS, expression):
        return [unquote(expression)]
    # No text, or texts lupdate reads where they are marked.
    if expression == 'nullptr' or MARKED.fullmatch(expression):
        return []
    depth, question, nested, i = 0, -1, 0, 0
    while i < len(expression):
        c = expression[i]
        if c == '"' or c == "'":
            i = literal_end(expression, i)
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


@functools.lru_cache(maxsize=None)
def parsed(path):
    """A .cpp file read: its texts (context, source, comment) and its lookups whose text cannot be
    read (file, line, expression)."""
    source = Source(path)
    found = helper_texts(source) + constant_texts(source) + table_messages(source)
    return found, source.unresolved


def file_messages(path):
    """(context, source, comment) of each text of a .cpp file that lupdate does not read."""
    return parsed(path)[0]


def unresolved_lookups(path):
    """(file, line, expression) of each lookup of a .cpp file whose text cannot be read."""
    return parsed(path)[1]


def constant_texts(source):
    """Each direct lookup whose text is not a literal: a constant or variable holding literals
    (const char *label = remove ? "Remove" : "Keep"; translate("translation", label)), a text the
    function is given to look up, or one listed as unresolved."""
    code = source.code
    found = []
    for lookup in DIRECT_LOOKUP.finditer(code):
        arguments, _ = split_arguments(code, lookup.start(1))
        if len(arguments) < 2 or re.fullmatch(LITERALS, arguments[1]) or source.passed_on(arguments[1], lookup.start()):
            continue
        texts = source.texts(arguments[1], lookup.start())
        comment = comment_source(arguments[2] if len(arguments) > 2 else None, (), source.constant(lookup.start()))
        if texts is None:
            # A licence page's texts are read from the pages themselves.
            if comment != ('fixed', LICENCE_COMMENT):
                source.unresolved_lookup(arguments[1], lookup.start())
            continue
        found += [(HELPER_CONTEXT, text, comment[1] if comment[0] == 'fixed' else None) for text in texts]
    return found


def find_helpers(source):
    """The functions of a file that look up the texts passed to them, directly or through each other.

    A text is any "const char *" parameter that reaches translate("translation", text[, comment])
    or the text of another such function; the function may return anything and take more.
    """
    candidates = [Helper(definition) for definition in source.definitions
                  if any(parameter.text for parameter in definition.parameters)]
    helpers = {}
    while True:
        added = False
        for candidate in candidates:
            if candidate.lookups:
                continue
            candidate.lookups = lookups_in(candidate, helpers, source)
            if candidate.lookups:
                helpers.setdefault(candidate.definition.name, []).append(candidate)
                added = True
        if not added:
            return helpers


def lookups_in(helper, helpers, source):
    """The lookups of the helper's own texts in its body, direct or through a known helper."""
    body, offset = helper.definition.body, helper.definition.body_start
    found = []
    for direct in DIRECT_LOOKUP.finditer(body):
        arguments, _ = split_arguments(body, direct.start(1))
        at = helper.text_parameter(arguments[1]) if len(arguments) > 1 else None
        if at is not None:
            found.append((at, comment_source(arguments[2] if len(arguments) > 2 else None,
                                             helper.parameters, source.constant(offset + direct.start()))))
    for name, known in helpers.items():
        for call in re.finditer(r'(?<![\w:.>])%s(\()' % re.escape(name), body):
            arguments, _ = split_arguments(body, call.start(1))
            for other in known:
                for text, comment in other.lookups:
                    at = helper.text_parameter(arguments[text]) if text < len(arguments) else None
                    if at is not None:
                        found.append((at, passed_comment(comment, arguments, other.parameters, helper.parameters,
                                                         source.constant(offset + call.start()))))
    return found


def helper_texts(source):
    """The texts of each call of a file's function that looks its texts up."""
    source.helpers = find_helpers(source)
    found = []
    for name, helpers in source.helpers.items():
        for helper in helpers:
            found += helper_calls(source, name, helper)
    return found


def helper_calls(source, name, helper):
    """The texts the calls of one helper pass. A free function's calls follow it; a member's may
    come anywhere in the file, and through an object."""
    code, definition = source.code, helper.definition
    if definition.member:
        calls = [call for call in re.finditer(r'(?:(?<![\w:.>])|(?<=->)|(?<=\.))%s(\()' % re.escape(name), code)
                 if not definition.start <= call.start() < definition.body_end]
    else:
        calls = re.compile(r'(?<![\w:.>])%s(\()' % re.escape(name)).finditer(code, definition.body_end,
                                                                           definition.reach)
    found = []
    for call in calls:
        arguments, _ = split_arguments(code, call.start(1))
        for text_at, comment in helper.lookups:
            if text_at >= len(arguments):
                continue
            # A comment worked out at run time finds the text's entry without a comment.
            given = passed_comment(comment, arguments, helper.parameters, constant=source.constant(call.start()))
            given = given[1] if given[0] == 'fixed' else None
            text = arguments[text_at]
            texts = source.texts(text, call.start())
            if texts is not None:
                found += [(HELPER_CONTEXT, each, given) for each in texts]
                continue
            table = re.match(r'(\w+)\s*\[', text)
            cells = None
            if table:
                column = comment[1] if comment[0] == 'argument' and comment[1] < len(arguments) else None
                cells = table_texts(code, table.group(1), text, arguments[column] if column is not None else None,
                                    given)
            if cells is not None:
                found += [(HELPER_CONTEXT, cell, cell_comment) for cell, cell_comment in cells]
            elif not source.passed_on(text, call.start()):
                source.unresolved_lookup(text, call.start())
    return found


def table_texts(code, table_name, looked_up, comment, given):
    """(text, comment) of the cells of a table of texts that a call with these arguments looks up.

    A table is one-dimensional (texts[] or texts[Count]) or has rows of texts (texts[][2] or
    texts[Count][2]). A call naming a fixed column looks up that column, and takes its comment
    from another column of the same row when its second argument names one:
    translated(table[i][0], table[i][1]). A call whose column is worked out at run time
    (table[list][present ? 1 : 0]) may look up any cell. The comment is otherwise the given one.
    None when the file has no such table.
    """
    table = re.search(r'\b%s\s*\[[^\[\]]*\]\s*(\[[^\[\]]*\])?\s*=\s*\{(.*?)\};' % re.escape(table_name), code, re.S)
    if not table:
        return None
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
        if c == '"' or c == "'":
            end = literal_end(code, i)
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


def table_messages(source):
    """Texts of a file whose rows, groups and choices are looked up in the "translation" context."""
    code = source.code
    if 'struct Row' not in code or 'struct Choice' not in code:
        return []

    def resolve(argument, at):
        if argument is None or argument == 'nullptr':
            return None
        if argument.startswith('"'):
            return unquote(argument)
        return source.constant(at)(argument)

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
    parser = argparse.ArgumentParser(description='Brings the Polish catalogue up to date with the sources.')
    parser.add_argument('--check', action='store_true', help='only list what is missing, and fail on it')
    parser.add_argument('--root', help='the tree to read instead of this one')
    options = parser.parse_args()
    check = options.check
    if options.root:
        set_root(options.root)
    files = sorted(sources())
    extracted = lupdate_messages(files)
    unresolved = []
    for path in files:
        if path.endswith('.cpp'):
            extracted += file_messages(path)
            unresolved += unresolved_lookups(path)
    for path in licence_pages():
        extracted += licence_messages(path)
    for path, line, expression in unresolved:
        print('%s:%d: the text looked up is not read: %s' % (path, line, expression), file=sys.stderr)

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
        return 1 if missing or added or unresolved else 0

    ET.indent(tree, space='    ')
    with open(CATALOGUE, 'w', encoding='utf-8') as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
        f.write(ET.tostring(root, encoding='unicode'))
        f.write('\n')
    print('%d texts added, %d untranslated' % (added, len(missing)), file=sys.stderr)
    return 1 if unresolved else 0


if __name__ == '__main__':
    sys.exit(main())
