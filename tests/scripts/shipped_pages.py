#!/usr/bin/env python3
"""Checks the release's HTML pages as the browser left them.

Each page is given as the DOM that headless Chromium dumped after loading it
from the unpacked zip (scripts run), saved under DOMS with the page's path
inside the zip's folder.

  shipped_pages.py links FOLDER DOMS PAGE...
      every link and every file a page loads (a href, img/script/iframe/
      source src, link href) names a file inside FOLDER that exists; a
      fragment names an element of that page (when it is one of the PAGEs).
      Prints one line a problem and exits 1 if there is any.
  shipped_pages.py paths DOMS PAGE...
      the text a reader sees on each page (outside scripts and styles)
      names no path of the sources (docs/..., scripts/..., a .md file):
      the zip holds none of them.  One line a hit; exit 1 if any.
  shipped_pages.py commands DOMS PAGE
      prints the lines of the page's command-prompt blocks (<pre class="bat">),
      one a line, as a reader copies them.
"""
import html.parser
import os
import re
import sys
import urllib.parse

LINK_ATTRIBUTES = {
    "a": "href",
    "area": "href",
    "link": "href",
    "img": "src",
    "script": "src",
    "iframe": "src",
    "source": "src",
    "video": "src",
    "audio": "src",
}
# Content a page makes itself, not a place it sends the reader.
SELF_MADE = ("data:", "blob:")
# A path of the sources, which the zip does not hold.
SOURCE_PATH = re.compile(r"\b(?:docs|scripts|tests|tools|build|dist)/[\w./-]*|[\w./-]+\.md\b")


class PageReader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links = []  # (tag, target)
        self.ids = set()
        self.commands = []
        self._in_command = 0
        self._command = []
        self.text = []
        self._hidden = 0

    def handle_starttag(self, tag, attrs):
        if tag in ("script", "style"):
            self._hidden += 1
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.add(attrs["id"])
        if tag == "a" and "name" in attrs:
            self.ids.add(attrs["name"])
        name = LINK_ATTRIBUTES.get(tag)
        if name and attrs.get(name) is not None:
            self.links.append((tag, attrs[name]))
        if tag == "pre":
            if self._in_command:
                self._in_command += 1
            elif "bat" in (attrs.get("class") or "").split():
                self._in_command = 1
                self._command = []

    def handle_endtag(self, tag):
        if tag in ("script", "style") and self._hidden:
            self._hidden -= 1
        if tag == "pre" and self._in_command:
            self._in_command -= 1
            if not self._in_command:
                self.commands.append("".join(self._command))

    def handle_data(self, data):
        if not self._hidden:
            self.text.append(data)
        if self._in_command:
            self._command.append(data)


def read_page(doms, page):
    reader = PageReader()
    with open(os.path.join(doms, page), encoding="utf-8") as dom:
        reader.feed(dom.read())
    reader.close()
    return reader


def check_links(folder, doms, pages):
    folder = os.path.realpath(folder)
    readers = {page: read_page(doms, page) for page in pages}
    problems = []
    for page, reader in readers.items():
        for tag, target in reader.links:
            where = f"{page}: <{tag}> {target!r}"
            if target.lower().startswith(SELF_MADE):
                continue
            if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I) or target.startswith("//"):
                problems.append(f"{where} leaves the zip's folder")
                continue
            parts = urllib.parse.urlsplit(target)
            path = urllib.parse.unquote(parts.path)
            fragment = urllib.parse.unquote(parts.fragment)
            if path:
                if path.startswith("/"):
                    problems.append(f"{where} is an absolute path")
                    continue
                file = os.path.realpath(os.path.join(folder, os.path.dirname(page), path))
                if os.path.commonpath([folder, file]) != folder:
                    problems.append(f"{where} points outside the zip's folder")
                    continue
                if not os.path.isfile(file):
                    problems.append(f"{where}: no such file in the zip")
                    continue
                linked = os.path.relpath(file, folder)
            else:
                linked = page
            if fragment:
                if linked in readers:
                    if fragment not in readers[linked].ids:
                        problems.append(f"{where}: {linked} has no element '{fragment}'")
                elif not linked.endswith((".html", ".htm")):
                    problems.append(f"{where}: a fragment on a file that is no page")
        print(f"{page}: {len(reader.links)} links and loaded files")
    for problem in problems:
        print(f"BROKEN {problem}")
    return 1 if problems else 0


def check_paths(doms, pages):
    hits = 0
    for page in pages:
        text = " ".join(read_page(doms, page).text)
        for match in sorted(set(SOURCE_PATH.findall(text))):
            print(f"SOURCE PATH {page}: {match}")
            hits += 1
    return 1 if hits else 0


def print_commands(doms, page):
    for block in read_page(doms, page).commands:
        for line in block.splitlines():
            if line.strip():
                print(line)
    return 0


def main(argv):
    if len(argv) >= 4 and argv[1] == "links":
        return check_links(argv[2], argv[3], argv[4:])
    if len(argv) >= 3 and argv[1] == "paths":
        return check_paths(argv[2], argv[3:])
    if len(argv) == 4 and argv[1] == "commands":
        return print_commands(argv[2], argv[3])
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
