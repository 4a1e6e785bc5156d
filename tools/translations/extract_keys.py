#!/usr/bin/env python3
"""Pulls the English keys of the built-in translation tables out of the design documents.

The keys must match the texts that screens pass to the translation lookup character for
character, so nobody types them: this script reads the markdown tables of the design documents,
takes every quoted key, resolves the few paragraphs that the tables name only by their role from
the screen descriptions that quote them in full, and writes a gettext template (keys.pot) with one
entry per key, its group and the constant name under which the game's code refers to it.

Usage: extract_keys.py --email ADDRESS --out keys.pot DOCUMENT.md [DOCUMENT.md ...]
"""

import argparse
import re
import sys

# Section titles of the translation tables in the design documents.
INSTALL_TITLE = "Built-in translation install"
FRENCH_TITLE = "French policy and consent texts"
COMMUNITY_TITLE = "Community download and restore texts"
PRIVACY_TITLE = "Privacy, deletion and report texts"

CHANGE_LANGUAGE = "Change language"

# Rows that name a paragraph by its role instead of quoting it: the role's opening words and the
# opening words of the quoted paragraph on the screen that shows it.
ROLE_PARAGRAPHS = [
    ("paragraph on local data", "Velmora keeps your settings"),
    ("paragraph on Google Play Games", "If you choose Google Play Games"),
    ("paragraph on advertising", "Velmora contains advertising"),
    ("paragraph on what Community uses", "Community uses your Play Games identity"),
    ("paragraph on what Community receives", "Community receives your Play Games"),
    ("paragraph on what Community retains", "Community keeps published levels"),
    ("paragraph on what a deletion request covers", "Request removal of your Community"),
    ("explanation of a creator report", "Report this creator's name"),
]

QUOTED = re.compile(r'"([^"]*)"')


def sections(lines):
    """Yields (title, body lines) for every top-level heading."""
    title, body = None, []
    for line in lines:
        if line.startswith("# "):
            if title is not None:
                yield title, body
            title, body = line[2:].strip(), []
        elif title is not None:
            body.append(line)
    if title is not None:
        yield title, body


def find_section(docs, wanted):
    for lines in docs:
        for title, body in sections(lines):
            if title.endswith(": " + wanted) or title == wanted:
                return body
    sys.exit("section not found: " + wanted)


def cells(row):
    return [c.strip() for c in row.strip().strip("|").split("|")]


def tables(body):
    """Yields (header cells, [row cells]) for every markdown table of a section."""
    i = 0
    while i < len(body):
        if body[i].startswith("|") and i + 1 < len(body) and body[i + 1].startswith("|---"):
            header = cells(body[i])
            rows = []
            i += 2
            while i < len(body) and body[i].startswith("|"):
                rows.append(cells(body[i]))
                i += 1
            yield header, rows
        else:
            i += 1


class Resolver:
    """Turns a key cell (quoted text, or a paragraph named by its role) into keys."""

    def __init__(self, docs, email):
        self.text = "\n".join("\n".join(lines) for lines in docs)
        self.email = email

    def paragraph(self, opening):
        found = set(m for m in QUOTED.findall(self.text) if m.startswith(opening))
        if len(found) != 1:
            sys.exit("expected one paragraph opening %r, found %d" % (opening, len(found)))
        return found.pop()

    def email_paragraph(self):
        # The screen quotes this paragraph in two pieces around the address.
        m = re.search(r'the paragraph "(Email )", the support e-mail address, then "([^"]+)"', self.text)
        if not m:
            sys.exit("e-mail paragraph not found")
        return m.group(1) + self.email + m.group(2)

    def keys(self, cell):
        if cell.startswith('"'):
            return QUOTED.findall(cell)
        m = re.match(r'the sentence "([^"]+)" followed by "([^"]+)", the support e-mail address and "([^"]+)"', cell)
        if m:
            return ["%s %s %s %s" % (m.group(1), m.group(2), self.email, m.group(3))]
        if cell.startswith("paragraph on requests by e-mail"):
            return [self.email_paragraph()]
        for role, opening in ROLE_PARAGRAPHS:
            if cell.startswith(role):
                return [self.paragraph(opening)]
        sys.exit("key cell not understood: " + cell)


def key_column(header):
    for name in ("Key", "Text"):
        if name in header:
            return header.index(name)
    return None


def table_keys(body, resolver):
    keys = []
    for header, rows in tables(body):
        col = key_column(header)
        if col is None:
            continue
        for row in rows:
            keys.extend(resolver.keys(row[col]))
    return keys


def state_word_keys(body):
    """The advertising state words are listed as bullets rather than a table."""
    keys = []
    inside = False
    for line in body:
        if line.startswith("The state words"):
            inside = True
            continue
        if inside:
            if not line.startswith("- "):
                if keys:
                    break
                continue
            keys.extend(QUOTED.findall(line))
    return keys


def reward_keys(body):
    keys = []
    for line in body:
        m = re.match(r'\s+- (\d): "([^"]+)"', line)
        if m:
            keys.append(m.group(2))
    return keys


def unique(keys):
    seen, out = set(), []
    for k in keys:
        if k not in seen:
            seen.add(k)
            out.append(k)
    return out


def constant_names(keys, email):
    """A readable C++ constant per key: its first six words in capitals, more where two clash."""
    words = {k: re.findall(r"[A-Za-z0-9]+", k.replace(email, "support email").replace("'", ""))
             for k in keys}
    length = {k: 6 for k in keys}

    def name(k):
        return "_".join(w.upper() for w in words[k][: length[k]])

    while True:
        by_name = {}
        for k in keys:
            by_name.setdefault(name(k), []).append(k)
        clashes = [ks for ks in by_name.values() if len(ks) > 1]
        grown = False
        for ks in clashes:
            for k in ks:
                if length[k] < len(words[k]):
                    length[k] += 1
                    grown = True
        if not grown:
            break
    names, taken = {}, set()
    for k in keys:
        n = name(k)
        if n in taken:
            i = 2
            while "%s_%d" % (n, i) in taken:
                i += 1
            n = "%s_%d" % (n, i)
        taken.add(n)
        names[k] = n
    return names


def po_quote(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--email", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("documents", nargs="+")
    args = ap.parse_args()

    docs = []
    for path in args.documents:
        with open(path, encoding="utf-8") as f:
            docs.append(f.read().splitlines())
    resolver = Resolver(docs, args.email)

    reward = reward_keys(find_section(docs, INSTALL_TITLE))
    community = unique(table_keys(find_section(docs, COMMUNITY_TITLE), resolver))
    privacy = unique(table_keys(find_section(docs, PRIVACY_TITLE), resolver))
    french_body = find_section(docs, FRENCH_TITLE)
    french_all = unique(table_keys(french_body, resolver) + state_word_keys(french_body))

    shared = set(reward) | set(community) | set(privacy)
    french = [k for k in french_all if k not in shared]
    missing = [k for k in shared if k not in french_all]

    counts = (len(reward), len(community), len(privacy), len(french))
    if counts != (4, 29, 17, 102) or missing:
        sys.exit("unexpected key counts %s, French lacks %s" % (counts, missing))

    groups = [("change_language", [CHANGE_LANGUAGE]), ("reward", reward),
              ("community", community), ("privacy", privacy), ("french", french)]
    all_keys = [k for _, ks in groups for k in ks]
    names = constant_names(all_keys, args.email)

    with open(args.out, "w", encoding="utf-8") as out:
        out.write("# English keys of the built-in translation tables.\n")
        out.write("# Generated by tools/translations/extract_keys.py; do not edit.\n")
        out.write("#. support-email: %s\n" % args.email)
        out.write('msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n')
        for group, ks in groups:
            for k in ks:
                out.write("#. group: %s\n#. name: %s\n" % (group, names[k]))
                out.write("msgid %s\nmsgstr \"\"\n\n" % po_quote(k))
    print("%d keys written to %s" % (len(all_keys), args.out))


if __name__ == "__main__":
    main()
