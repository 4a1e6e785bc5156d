#!/usr/bin/env python3
"""Makes the packaged fonts from the installed Debian font files.

    make_fonts.py ASSETS_DIR

writes Module/Special/Fonts/{notosans,notoserif,robotomono,orbitron}.ttf and the fifteen script
faces under Localization/Fonts, with the licence texts of their packages beside them. The base
face is Noto Sans with Noto Sans Devanagari merged in (both draw at 1000 units per em), so one
face covers Latin, Greek, Cyrillic and Devanagari; the CJK face is the Simplified Chinese face of
the CJK collection, its index read with fc-query. Every source file is looked up in its package's
file list, and a missing one stops the script naming the package to install. The output holds no
time stamp, so the same installed files give the same bytes.
"""

import os
import shutil
import subprocess
import sys

try:
    from fontTools.merge import Merger
    from fontTools.ttLib import TTFont
except ImportError:
    sys.exit("make_fonts: fontTools is missing: install the Debian package python3-fonttools")

SPECIAL = "Module/Special/Fonts"
SCRIPTS = "Localization/Fonts"

# (packaged path, Debian file name, package)
COPIES = [
    (SCRIPTS + "/Arabic.ttf", "NotoNaskhArabic-Regular.ttf", "fonts-noto-core"),
    (SCRIPTS + "/Bengali.ttf", "NotoSansBengali-Regular.ttf", "fonts-noto-core"),
    (SCRIPTS + "/Thai.ttf", "NotoSansThai-Regular.ttf", "fonts-noto-core"),
    (SCRIPTS + "/Tamil.ttf", "NotoSansTamil-Regular.ttf", "fonts-noto-core"),
    (SCRIPTS + "/Telugu.ttf", "NotoSansTelugu-Regular.ttf", "fonts-noto-core"),
    (SCRIPTS + "/Gujarati.ttf", "NotoSansGujarati-Regular.ttf", "fonts-noto-core"),
    (SCRIPTS + "/Kannada.ttf", "NotoSansKannada-Regular.ttf", "fonts-noto-core"),
    (SCRIPTS + "/Malayalam.ttf", "NotoSansMalayalam-Regular.ttf", "fonts-noto-core"),
    (SCRIPTS + "/Gurmukhi.ttf", "NotoSansGurmukhi-Regular.ttf", "fonts-noto-core"),
    (SCRIPTS + "/Sinhala.ttf", "NotoSansSinhala-Regular.ttf", "fonts-noto-core"),
    (SCRIPTS + "/Myanmar.ttf", "NotoSansMyanmar-Regular.ttf", "fonts-noto-core"),
    (SCRIPTS + "/Khmer.ttf", "NotoSansKhmer-Regular.ttf", "fonts-noto-core"),
    (SCRIPTS + "/Hebrew.ttf", "NotoSansHebrew-Regular.ttf", "fonts-noto-core"),
    (SCRIPTS + "/Georgian.ttf", "NotoSansGeorgian-Regular.ttf", "fonts-noto-core"),
    (SPECIAL + "/notoserif.ttf", "NotoSerif-Regular.ttf", "fonts-noto-core"),
    # Debian's Roboto packages carry no Roboto Mono; Noto Sans Mono takes its place.
    (SPECIAL + "/robotomono.ttf", "NotoSansMono-Regular.ttf", "fonts-noto-mono"),
    # Debian has no Orbitron; Play is the square display face closest to it.
    (SPECIAL + "/orbitron.ttf", "Play-Regular.ttf", "fonts-play"),
]
BASE = (SPECIAL + "/notosans.ttf", ["NotoSans-Regular.ttf", "NotoSansDevanagari-Regular.ttf"],
        "fonts-noto-core")
CJK = (SCRIPTS + "/CJK.otf", "NotoSansCJK-Regular.ttc", "fonts-noto-cjk", "Noto Sans CJK SC")
# Files that a package of this name may have moved to.
ALSO_IN = {"fonts-noto-core": "fonts-noto-extra"}

_listings = {}


def fail(message):
    sys.exit("make_fonts: " + message)


def package_files(package):
    if package not in _listings:
        result = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True)
        _listings[package] = result.stdout.split("\n") if result.returncode == 0 else []
    return _listings[package]


def installed(name, package):
    for candidate in [package] + ([ALSO_IN[package]] if package in ALSO_IN else []):
        for path in package_files(candidate):
            if os.path.basename(path) == name and os.path.isfile(path):
                return path
    fail("%s is missing: install the Debian package %s" % (name, package))


def cjk_face_index(path, family):
    result = subprocess.run(["fc-query", "-f", "%{index}\t%{family}\n", path],
                            capture_output=True, text=True)
    if result.returncode != 0:
        fail("fc-query cannot read %s (package fontconfig)" % path)
    for line in result.stdout.splitlines():
        index, _, families = line.partition("\t")
        if family in families.split(","):
            return int(index)
    fail("%s holds no face of the family %s" % (path, family))


def save(font, path):
    font.recalcTimestamp = False
    font.save(path)


def main():
    if len(sys.argv) != 2:
        fail("usage: make_fonts.py ASSETS_DIR")
    root = sys.argv[1]
    for folder in (SPECIAL, SCRIPTS):
        os.makedirs(os.path.join(root, folder), exist_ok=True)

    for target, name, package in COPIES:
        shutil.copyfile(installed(name, package), os.path.join(root, target))

    target, names, package = BASE
    sources = [installed(name, package) for name in names]
    merged = Merger().merge(sources)
    # The merger stamps the face with the time of the run; the base file's dates keep the
    # bytes the same from run to run.
    first = TTFont(sources[0])
    merged["head"].created = first["head"].created
    merged["head"].modified = first["head"].modified
    save(merged, os.path.join(root, target))

    target, name, package, family = CJK
    source = installed(name, package)
    face = TTFont(source, fontNumber=cjk_face_index(source, family), recalcTimestamp=False)
    save(face, os.path.join(root, target))

    packages = sorted({p for _, _, p in COPIES} | {BASE[2], CJK[2]})
    for package in packages:
        licence = "/usr/share/doc/%s/copyright" % package
        if not os.path.isfile(licence):
            fail("the licence of %s is missing (%s)" % (package, licence))
        for folder in (SPECIAL, SCRIPTS):
            shutil.copyfile(licence, os.path.join(root, folder, package + ".copyright"))


if __name__ == "__main__":
    main()
