"""Reading the built-in translation data: the key template and the per-locale gettext catalogs.

Shared by the checker and the table generator so both see the data the same way.
"""

import os
import re

# The 60 interface locales in display order. Their position decides what each built-in translation
# holds: "en" only "Change language", "fr" the French table, the next 18 the community, privacy
# and reward texts, the last 40 the community texts alone.
CODES = [
    "en", "fr", "es", "pt_BR", "hi", "id", "ar", "tr", "ru", "vi", "th", "fil", "de", "ja", "ko",
    "it", "zh_TW", "ur", "bn", "ms", "mr", "ta", "te", "gu", "kn", "ml", "pa", "pl", "uk", "ro",
    "nl", "cs", "hu", "el", "zh_CN", "fa", "he", "my", "km", "ne", "si", "pt_PT", "sv", "da", "fi",
    "nb", "sk", "bg", "hr", "sr", "sl", "lt", "lv", "et", "az", "kk", "uz", "ka", "sw", "af",
]
FULL_LOCALES = CODES[2:20]
COMMUNITY_ONLY_LOCALES = CODES[20:]

GROUPS = ("change_language", "reward", "community", "privacy", "french")


def groups_for(code):
    if code == "en":
        return ("change_language",)
    if code == "fr":
        return GROUPS
    if code in FULL_LOCALES:
        return ("change_language", "reward", "community", "privacy")
    return ("change_language", "community")


class PoError(Exception):
    pass


def _unquote(s, where):
    if len(s) < 2 or s[0] != '"' or s[-1] != '"':
        raise PoError("%s: not a quoted string: %s" % (where, s))
    body = s[1:-1]
    out, i = [], 0
    while i < len(body):
        c = body[i]
        if c == "\\":
            if i + 1 >= len(body):
                raise PoError("%s: dangling backslash" % where)
            n = body[i + 1]
            out.append({"n": "\n", "t": "\t", '"': '"', "\\": "\\"}.get(n))
            if out[-1] is None:
                raise PoError("%s: unknown escape \\%s" % (where, n))
            i += 2
        elif c == '"':
            raise PoError("%s: unescaped quote" % where)
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_po(path):
    """Returns (entries, comments): entries a list of (msgid, msgstr) without the header, and for
    each msgid the extracted comments ("#. name: value") that precede it."""
    entries, comments = [], {}
    pending_comments = {}
    field, msgid, msgstr = None, None, None

    def flush(lineno):
        nonlocal msgid, msgstr, pending_comments
        if msgid is None:
            return
        if msgstr is None:
            raise PoError("%s:%d: msgid without msgstr" % (path, lineno))
        if msgid != "":
            entries.append((msgid, msgstr))
            comments[msgid] = pending_comments
        pending_comments = {}
        msgid, msgstr = None, None

    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for lineno, raw in enumerate(lines, 1):
        line = raw.strip()
        where = "%s:%d" % (path, lineno)
        if not line:
            continue
        if line.startswith("#"):
            m = re.match(r"#\.\s*([\w-]+):\s*(.*)$", line)
            if m:
                if msgstr is not None:
                    flush(lineno)
                pending_comments[m.group(1)] = m.group(2)
            continue
        if line.startswith("msgid "):
            flush(lineno)
            msgid, field = _unquote(line[6:].strip(), where), "msgid"
        elif line.startswith("msgstr "):
            if msgid is None or msgstr is not None:
                raise PoError("%s: msgstr without msgid" % where)
            msgstr, field = _unquote(line[7:].strip(), where), "msgstr"
        elif line.startswith('"'):
            if field == "msgid" and msgstr is None:
                msgid += _unquote(line, where)
            elif field == "msgstr":
                msgstr += _unquote(line, where)
            else:
                raise PoError("%s: stray string" % where)
        else:
            raise PoError("%s: not understood: %s" % (where, line))
    flush(len(lines))
    return entries, comments


class Template:
    """The English keys: group, constant name and order, and the support e-mail address."""

    def __init__(self, path):
        with open(path, encoding="utf-8") as f:
            head = f.read()
        m = re.search(r"#\.\s*support-email:\s*(\S+)", head)
        if not m:
            raise PoError("%s: no support-email line" % path)
        self.email = m.group(1)
        entries, comments = read_po(path)
        self.keys = [k for k, _ in entries]
        self.group = {k: comments[k].get("group") for k in self.keys}
        self.name = {k: comments[k].get("name") for k in self.keys}
        for k in self.keys:
            if self.group[k] not in GROUPS or not self.name[k]:
                raise PoError("%s: key without group or name: %s" % (path, k))

    def keys_of(self, group):
        return [k for k in self.keys if self.group[k] == group]


def data_dir_files(data_dir):
    return {name[:-3]: os.path.join(data_dir, name)
            for name in sorted(os.listdir(data_dir)) if name.endswith(".po")}
