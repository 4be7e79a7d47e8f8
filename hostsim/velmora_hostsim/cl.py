"""Reading a CL command line as the host does.

A command is its name followed by parameters, each either KEYWORD(value) or a value given by
position. A value may be quoted with apostrophes, an apostrophe inside it doubled; values in
parentheses may hold nested parentheses and blank-separated lists. Names are not case-sensitive
and are kept in capitals; quoted text keeps its case.
"""

from . import store


class CommandError(Exception):
    """A command that failed; messages are the host's "CPFnnnn: text" lines, the escape message last."""

    def __init__(self, *messages):
        super().__init__(*messages)
        self.messages = list(messages)


ERRORS_IN_COMMAND = "CPF0006: Errors occurred in command."


def syntax_error(diagnostic):
    return CommandError(diagnostic, ERRORS_IN_COMMAND)


def _skip_blanks(text, at):
    while at < len(text) and text[at] == " ":
        at += 1
    return at


def _end_of_quoted(text, at):
    """The index after the quoted string that starts at text[at]."""
    at += 1
    while True:
        close = text.find("'", at)
        if close < 0:
            raise syntax_error("CPD0016: String " + text[at - 1 :] + " contains no ending apostrophe.")
        if text.startswith("''", close):
            at = close + 2
        else:
            return close + 1


def _end_of_parenthesized(text, at):
    """The index after the parenthesized value that starts at text[at]."""
    depth = 0
    while at < len(text):
        if text[at] == "'":
            at = _end_of_quoted(text, at)
            continue
        if text[at] == "(":
            depth += 1
        elif text[at] == ")":
            depth -= 1
            if depth == 0:
                return at + 1
        at += 1
    raise syntax_error("CPD0013: A matching parenthesis not found.")


def split(text):
    """Returns the command name and its parameters as (KEYWORD or None, raw value) pairs."""
    at = _skip_blanks(text, 0)
    start = at
    while at < len(text) and text[at] not in " (":
        at += 1
    name = text[start:at].upper().rpartition("/")[2]
    parameters = []
    while (at := _skip_blanks(text, at)) < len(text):
        start = at
        if text[at] == "'":
            at = _end_of_quoted(text, at)
            parameters.append((None, text[start:at]))
            continue
        while at < len(text) and text[at] not in " (":
            at += 1
        if at < len(text) and text[at] == "(":
            end = _end_of_parenthesized(text, at)
            parameters.append((text[start:at].upper(), text[at + 1 : end - 1]))
            at = end
        else:
            parameters.append((None, text[start:at]))
    return name, parameters


def bind(parameters, keywords, positional):
    """Maps the parameters onto the command's keywords; the first `positional` may go by position."""
    bound = {}
    keyword_seen = False
    for position, (keyword, value) in enumerate(parameters):
        if keyword is None:
            if keyword_seen or position >= positional:
                raise syntax_error(
                    f"CPD0003: Number of positional parameters exceeds limit of {positional}."
                )
            keyword = keywords[position]
        elif keyword in keywords:
            keyword_seen = True
        else:
            raise syntax_error(f"CPD0043: Keyword {keyword} not valid for this command.")
        bound[keyword] = value
    return bound


def require(bound, keyword):
    if keyword not in bound:
        raise syntax_error(f"CPD0071: Parameter {keyword} required.")
    return bound[keyword]


def unquote(raw):
    """A quoted value without its apostrophes (case kept); an unquoted one in capitals."""
    value = raw.strip()
    if len(value) >= 2 and value.startswith("'") and value.endswith("'"):
        return value[1:-1].replace("''", "'")
    return value.upper()


def name(raw, keyword, specials=()):
    """An object name, or one of the special values (such as *NONE) the parameter allows."""
    value = unquote(raw).upper()
    if value in specials or store.is_name(value):
        return value
    raise syntax_error(f"CPD0078: Value '{value}' for parameter {keyword} not a valid name.")


def qualified_name(raw, keyword, default_library="*LIBL"):
    """LIB/OBJECT as (library, object); an object without library gets default_library."""
    library, slash, obj = unquote(raw).upper().rpartition("/")
    library = name(library, keyword, ("*LIBL", "*CURLIB")) if slash else default_library
    return library, name(obj, keyword)


def number(raw, keyword, lowest, highest):
    value = unquote(raw)
    if value.isdigit() and lowest <= int(value) <= highest:
        return int(value)
    raise syntax_error(f"CPD0084: Value '{value}' for parameter {keyword} not valid.")


def text(raw):
    """A description: quoted text as written (cut to the host's 50 characters), *BLANK none."""
    if raw.strip().upper() == "*BLANK":
        return ""
    return unquote(raw)[:50].rstrip()


def special(raw, keyword, allowed):
    value = unquote(raw).upper()
    if value in allowed:
        return value
    raise syntax_error(f"CPD0084: Value '{value}' for parameter {keyword} not valid.")
