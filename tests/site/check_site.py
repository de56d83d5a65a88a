#!/usr/bin/python3
"""Checks a published fleet site as a reader would meet it.

Every page must parse without a single error in html5lib's strict mode, have
the phone viewport and no script; every link and picture must be relative
and name a file of the site; every picture needs a text alternative and every
table header cells; every SVG must be well-formed XML. Prints each problem
and exits 1 when there is one.
Usage: check_site.py SITE_FOLDER
"""
import os
import sys
import urllib.parse
import xml.etree.ElementTree as ElementTree

import html5lib

NS = "{http://www.w3.org/1999/xhtml}"


def check_page(folder, name, problems):
    path = os.path.join(folder, name)
    parser = html5lib.HTMLParser(strict=True)
    try:
        with open(path, "rb") as page:
            document = parser.parse(page)
    except html5lib.html5parser.ParseError as error:
        problems.append(f"{name}: does not parse: {error}")
        return
    if document.find(f".//{NS}script") is not None:
        problems.append(f"{name}: holds a script")
    if not any(m.get("name") == "viewport" for m in document.iter(f"{NS}meta")):
        problems.append(f"{name}: no viewport for phones")
    for table in document.iter(f"{NS}table"):
        if table.find(f".//{NS}th") is None:
            problems.append(f"{name}: a table without header cells")
    for element, attribute in ((f"{NS}a", "href"), (f"{NS}img", "src")):
        for node in document.iter(element):
            target = node.get(attribute, "")
            parts = urllib.parse.urlsplit(target)
            if not target or parts.scheme or parts.netloc or target.startswith("/"):
                problems.append(f"{name}: {target!r} is not a relative link")
                continue
            linked = os.path.join(folder, urllib.parse.unquote(parts.path))
            if not os.path.isfile(linked) or os.path.islink(linked):
                problems.append(f"{name}: {target!r} names no file of the site")
    for image in document.iter(f"{NS}img"):
        if not image.get("alt", "").strip():
            problems.append(f"{name}: {image.get('src')!r} has no text alternative")


def main():
    folder = sys.argv[1]
    problems = []
    names = sorted(os.listdir(folder))
    if "index.html" not in names:
        problems.append("no index.html")
    for name in names:
        if name.endswith(".html"):
            check_page(folder, name, problems)
        elif name.endswith(".svg"):
            try:
                ElementTree.parse(os.path.join(folder, name))
            except ElementTree.ParseError as error:
                problems.append(f"{name}: not well-formed: {error}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
