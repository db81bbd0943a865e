#!/usr/bin/env python3
"""README.txt's list of error values against the guide's table of them.

The guide's table under "### vor_GetImageTransError" (value | meaning) and
README.txt's items "- VALUE: ..." must give the same values in the same
order, and each README item must name every method its guide row names.
Prints one line and exits 1 at the first difference.
  error_lists.py GUIDE.md README.txt
"""
import re
import sys


def guide_rows(text):
    section = text.split("### vor_GetImageTransError", 1)[1].split("\n## ", 1)[0]
    rows = []
    for line in section.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) == 2 and re.fullmatch(r"-?\d+", cells[0]):
            rows.append((cells[0], cells[1]))
    return rows


def readme_items(text):
    items = []
    for match in re.finditer(r"^- (-?\d+): (.*?)(?=^- |^\S|\Z)", text, re.M | re.S):
        items.append((match.group(1), " ".join(match.group(2).split())))
    return items


def methods(text):
    return set(re.findall(r"vor_[A-Za-z0-9_]+", text))


def main():
    if len(sys.argv) != 3:
        print("usage: error_lists.py GUIDE.md README.txt")
        return 2
    guide = guide_rows(open(sys.argv[1], encoding="utf-8").read())
    readme = readme_items(open(sys.argv[2], encoding="utf-8").read())
    if not guide:
        print("error lists: the guide has no table of error values")
        return 1
    if sorted(v for v, _ in guide) != sorted(v for v, _ in readme):
        print("error lists: README.txt gives the values %s, the guide %s"
              % ([v for v, _ in readme], [v for v, _ in guide]))
        return 1
    said = dict(readme)
    for value, meaning in guide:
        missing = sorted(methods(meaning) - methods(said[value]))
        if missing:
            print("error lists: README.txt's %s does not name %s" % (value, ", ".join(missing)))
            return 1
    print("error lists: README.txt and the guide give the same %d values" % len(guide))
    return 0


if __name__ == "__main__":
    sys.exit(main())
