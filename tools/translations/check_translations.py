#!/usr/bin/env python3
"""Checks the built-in translation catalogs against the key template and the form rules.

Usage: check_translations.py DATA_DIR   (DATA_DIR holds keys.pot and one <locale>.po per locale)
Prints one line per fault and exits with 1 when there is any; the build runs it before it
generates the C++ tables, so broken data never reaches the game.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from translation_data import (CODES, FULL_LOCALES, PoError, Template, data_dir_files,  # noqa: E402
                              groups_for, read_po)

# "%d" and "%s" are the only placeholders; any other percent sign (a width, "%%") is a fault.
PLACEHOLDER = re.compile(r"%[ds]")
ANY_PERCENT = re.compile(r"%.?")
ELLIPSIS = "\u2026"
ARROW = "\u2192"
# Texts are plain: no tag of a rich-text label.
MARKUP = re.compile(r"<[^<>]*>|\[/?[A-Za-z]+(?:=[^\]]*)?\]")
# Words written in capitals inside an ordinary sentence quote a caption ("Open HIDDEN in ...");
# these capitals are names instead and stay as they are.
NAMES_IN_CAPITALS = {"HTTP", "IP", "TV"}

# Names that every translation of a key holding them keeps as they are, in Latin letters.
KEPT_NAMES = ["Google Play Games", "Google", "AdMob", "Velmora"]
FRENCH_KEPT_NAMES = ["Velmora", "Google", "AdMob", "Android TV", "Android", "HTTP", "IP", "Solo",
                     "Top 10"]
FRENCH_SERVICE_NAME = "Google Play Jeux"
FRENCH_SHORT_SERVICE_NAME = "Play Jeux"
# The one French text that names the online feature by the French adjective.
FRENCH_COMMUNITY_ADJECTIVE_KEY = "This Community level is no longer available."
# The path through the Google app's settings names one step more in French.
FRENCH_LONGER_PATH_PREFIX = "Open Google \u2192"
# Where the restore hint may inflect the caption of the filter button (case endings).
INFLECTING_LOCALES = {"sr"}
# Captions of the privacy group that read in ordinary case in German.
GERMAN_ORDINARY_CASE = {"REQUEST DATA DELETION"}


def placeholders(s):
    return PLACEHOLDER.findall(s)


def letters(s):
    return PLACEHOLDER.sub("", s)


def cased(c):
    # Georgian has capital forms in Unicode, but its ordinary writing never uses them.
    return c.upper() != c.lower() and not ("\u10a0" <= c <= "\u10ff" or "\u1c90" <= c <= "\u1cbf")


def has_case(s):
    return any(cased(c) for c in letters(s))


def is_capitals(s):
    return all(c == c.upper() for c in letters(s) if cased(c))


def is_caption(key):
    return has_case(key) and is_capitals(key)


def capital_words(s):
    """Words of two or more letters, all capitals, that are not names kept as they are."""
    words = re.findall(r"[^\W\d_]{2,}", letters(s))
    return [w for w in words if has_case(w) and is_capitals(w) and w not in NAMES_IN_CAPITALS]


class Checker:
    def __init__(self, template):
        self.t = template
        self.faults = []

    def fault(self, code, key, message):
        self.faults.append("%s: %r: %s" % (code, key[:60], message))

    def common(self, code, key, text):
        if not text:
            self.fault(code, key, "empty translation")
            return
        if "\n" in text or "\r" in text:
            self.fault(code, key, "line break in translation")
        if text != text.strip():
            self.fault(code, key, "leading or trailing blank")
        if placeholders(text) != placeholders(key):
            self.fault(code, key, "placeholders %s, key has %s" % (placeholders(text), placeholders(key)))
        stray = [p for p in ANY_PERCENT.findall(PLACEHOLDER.sub("", text))]
        if stray:
            self.fault(code, key, "stray percent sign %s" % stray)
        if MARKUP.search(text):
            self.fault(code, key, "markup in translation")
        if self.t.email in key and text.count(self.t.email) != 1:
            self.fault(code, key, "support address must stand exactly once")
        if "Velmora" in key and text.count("Velmora") != 1:
            self.fault(code, key, "Velmora must stand exactly once")

    def kept_names(self, code, key, text, names):
        rest_key, rest_text = key, text
        for name in names:
            if name in rest_key and name not in rest_text:
                self.fault(code, key, "%s must stay unchanged" % name)
            rest_key = rest_key.replace(name, "")
            rest_text = rest_text.replace(name, "")

    def caption_case(self, code, key, text):
        if is_caption(key) and has_case(text) and not is_capitals(text):
            if not (code == "de" and key in GERMAN_ORDINARY_CASE):
                self.fault(code, key, "caption must be in capitals")
        if code == "de" and key in GERMAN_ORDINARY_CASE and is_capitals(text):
            self.fault(code, key, "German reads this caption in ordinary case")

    def check_change_language(self, code, text):
        key = "Change language"
        if code == "en":
            if text != key:
                self.fault(code, key, "English text must be the key itself")
            return
        if text == key:
            self.fault(code, key, "not translated")
        if has_case(text):
            cased_letters = [c for c in text if cased(c)]
            first, rest = cased_letters[0], cased_letters[1:]
            # German writes its nouns with a capital inside a sentence too.
            later_capitals = code != "de" and any(c != c.lower() for c in rest)
            if first != first.upper() or is_capitals(text) or later_capitals:
                self.fault(code, key, "must be in sentence case")

    def check_reward(self, code, key, text):
        self.caption_case(code, key, text)

    def check_community(self, code, key, text, table):
        self.kept_names(code, key, text, ["Google Play Games"])
        if key == "SENDING REPORT...":
            return
        if key.startswith("Open HIDDEN "):
            caption = table.get("HIDDEN", "")
            if caption:
                stem = caption[:-1] if code in INFLECTING_LOCALES and len(caption) > 3 else caption
                if stem not in text:
                    self.fault(code, key, "hint must name the filter button as %r" % caption)

    def check_privacy(self, code, key, text):
        self.caption_case(code, key, text)
        self.kept_names(code, key, text, KEPT_NAMES)
        if text == key:
            self.fault(code, key, "translation equals its key")
        if key == "SENDING REPORT...":
            if not text.endswith(ELLIPSIS) or text.endswith(ELLIPSIS * 2) or "..." in text:
                self.fault(code, key, "must end in one ellipsis character")
        if key.endswith(":"):
            colon = "\uff1a" if code == "zh_TW" else ":"
            if not text.endswith(colon) or text.endswith(" " + colon):
                self.fault(code, key, "must end in %r" % colon)

    def check_french(self, key, text, table):
        code = "fr"
        # The service takes its French name (checked below); every other name stays as it is.
        self.kept_names(code, key.replace("Google Play Games", "").replace("Play Games", ""),
                        text.replace(FRENCH_SERVICE_NAME, "").replace(FRENCH_SHORT_SERVICE_NAME, ""),
                        FRENCH_KEPT_NAMES)
        if is_caption(key):
            if not is_capitals(text):
                self.fault(code, key, "caption must be in capitals")
        elif has_case(text) and is_capitals(text):
            self.fault(code, key, "only captions are written in capitals")
        if (text == key) != (key == "VISIBLE"):
            self.fault(code, key, "only VISIBLE reads the same in French")
        if "'" in text:
            self.fault(code, key, "typographic apostrophe required")
        for m in re.finditer(r"[:;]", text):
            i = m.start()
            if i == 0 or text[i - 1] != " " or (i > 1 and text[i - 2] == " "):
                self.fault(code, key, "one plain space before %r" % m.group())
        if "..." in text or text.count(ELLIPSIS) != key.count(ELLIPSIS) + key.count("..."):
            self.fault(code, key, "ellipsis character required where the key has one")
        if "Google Play Games" in key:
            if FRENCH_SERVICE_NAME not in text or "Play Games" in text:
                self.fault(code, key, "Google Play Games reads %r" % FRENCH_SERVICE_NAME)
        elif "Play Games" in key:
            if FRENCH_SHORT_SERVICE_NAME not in text or "Play Games" in text:
                self.fault(code, key, "Play Games reads %r" % FRENCH_SHORT_SERVICE_NAME)
        if "Community" in key:
            if key == FRENCH_COMMUNITY_ADJECTIVE_KEY:
                if "Community" in text or "communautaire" not in text:
                    self.fault(code, key, "uses the French adjective for community")
            elif "Community" not in text:
                self.fault(code, key, "Community stays in English")
        arrows = key.count(ARROW)
        if arrows:
            want = arrows + 1 if key.startswith(FRENCH_LONGER_PATH_PREFIX) else arrows
            if text.count(ARROW) != want:
                self.fault(code, key, "menu path needs %d arrows" % want)
            if re.search(r"(^|[^ ])" + ARROW + r"|" + ARROW + r"([^ ]|$)", text):
                self.fault(code, key, "menu path arrows stand between its steps")
        elif ARROW in text:
            self.fault(code, key, "arrow outside a menu path")
        if re.search(r"\b(tu|toi|ton|ta|tes|te)\b|\bt\u2019", text, re.IGNORECASE):
            self.fault(code, key, "address the player formally")
        if not is_caption(key):
            quoted = capital_words(key)
            if len(capital_words(text)) < len(quoted):
                self.fault(code, key, "quoted captions %s stay in capitals" % quoted)
            if "HIDDEN" in quoted and table.get("HIDDEN", "") not in text:
                self.fault(code, key, "HIDDEN reads as the entry %r" % table.get("HIDDEN", ""))

    def check_locale(self, code, path):
        entries, _ = read_po(path)
        table = {}
        for key, text in entries:
            if key in table:
                self.fault(code, key, "key given twice")
            table[key] = text
        expected = [k for g in groups_for(code) for k in self.t.keys_of(g)]
        missing = [k for k in expected if k not in table]
        extra = [k for k in table if k not in expected]
        for k in missing:
            self.fault(code, k, "missing")
        for k in extra:
            self.fault(code, k, "not a key of this locale")
        for key in expected:
            if key not in table:
                continue
            text = table[key]
            self.common(code, key, text)
            group = self.t.group[key]
            if group == "change_language":
                self.check_change_language(code, text)
            elif code == "fr":
                self.check_french(key, text, table)
            elif group == "reward":
                self.check_reward(code, key, text)
            elif group == "community":
                self.check_community(code, key, text, table)
            elif group == "privacy":
                self.check_privacy(code, key, text)
        return len(table)


def check_template(t):
    """Faults of the English keys themselves: the translations are checked against them, so a
    wrong key would let wrong texts through."""
    faults = []

    def fault(key, message):
        faults.append("template: %r: %s" % (key[:60], message))

    seen = set()
    for k in t.keys:
        if k in seen:
            fault(k, "key given twice")
        seen.add(k)
        if "\n" in k or k != k.strip():
            fault(k, "key must be one line without surrounding blanks")
        if ANY_PERCENT.findall(PLACEHOLDER.sub("", k)):
            fault(k, "only %d and %s may stand as placeholders")
    for k in t.keys_of("community") + t.keys_of("privacy"):
        if not k.isascii():
            fault(k, "key must be plain ASCII")
        if placeholders(k):
            fault(k, "key must hold no placeholder")
    reward = t.keys_of("reward")
    if [placeholders(k) for k in reward] != [["%d"], [], ["%d"], []]:
        fault(" / ".join(reward), "the offer's texts 0 and 2 hold one %d, texts 1 and 3 none")
    french = reward + t.keys_of("community") + t.keys_of("privacy") + t.keys_of("french")
    facts = [("of the French table " + what, french, test, want) for what, test, want in [
        ("hold a placeholder", lambda k: bool(placeholders(k)), 13),
        ("name Velmora", lambda k: "Velmora" in k, 5),
        ("name the support address", lambda k: t.email in k, 3),
        ("join menu steps with arrows", lambda k: ARROW in k, 4),
        ("hold the ellipsis character", lambda k: ELLIPSIS in k, 3),
        ("end in three full stops", lambda k: k.endswith("..."), 1),
        ("name Community", lambda k: "Community" in k, 12),
    ]]
    facts += [
        ("of the privacy texts name Velmora", t.keys_of("privacy"), lambda k: "Velmora" in k, 1),
        ("of the privacy texts name the support address", t.keys_of("privacy"),
         lambda k: t.email in k, 3),
    ]
    for what, keys, test, want in facts:
        have = sum(1 for k in keys if test(k))
        if have != want:
            faults.append("template: %d keys %s, not %d" % (have, what, want))
    for k in t.keys:
        if k.count("Velmora") > 1 or k.count(t.email) > 1:
            fault(k, "names Velmora or the support address more than once")
    return faults


def check(data_dir):
    """Returns the list of faults of the data in `data_dir`."""
    try:
        template = Template(os.path.join(data_dir, "keys.pot"))
    except (OSError, PoError) as e:
        return [str(e)]
    counts = {g: len(template.keys_of(g)) for g in ("change_language", "reward", "community",
                                                    "privacy", "french")}
    faults = []
    if counts != {"change_language": 1, "reward": 4, "community": 29, "privacy": 17, "french": 102}:
        faults.append("template: unexpected key counts %s" % counts)
    faults.extend(check_template(template))
    files = data_dir_files(data_dir)
    for code in CODES:
        if code not in files:
            faults.append("%s: no catalog" % code)
    for code in files:
        if code not in CODES:
            faults.append("%s: catalog for a locale outside the language list" % code)
    checker = Checker(template)
    total = 0
    for code in CODES:
        if code in files:
            try:
                total += checker.check_locale(code, files[code])
            except (OSError, PoError) as e:
                faults.append(str(e))
    faults.extend(checker.faults)
    if not faults and total != 2272:
        faults.append("the catalogs hold %d messages, not 2272" % total)
    return faults


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    faults = check(sys.argv[1])
    for f in faults:
        print(f)
    if faults:
        print("%d fault(s) in the built-in translations" % len(faults), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
