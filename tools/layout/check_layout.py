#!/usr/bin/env python3
"""Checks the build's targets against docs/architecture.md.

Reads the code model that CMake's file API wrote into each given build tree
(scripts/build.sh asks for it) and the table of targets in the architecture
note, then checks that:

- the table lists every target outside tests/, in the folder that holds its
  sources, with the trees it is built in and its direct dependencies (the
  links and build dependencies of the target, less those that come through
  another of them), exactly as CMake has them;
- every dependency points to a target listed above it in the table, so that
  the dependencies run one way;
- no target outside tests/ compiles a file of tests/, and the substitute
  host's targets compile files of host/ only.

usage: check_layout.py ARCHITECTURE.md TREE:BUILD_DIR [TREE:BUILD_DIR...]
Prints one line per difference and exits 1 when there is any, 2 when an
input cannot be read.
"""
import argparse
import glob
import json
import os
import re
import sys

HOST_TARGETS = {"pt_host_core", "pthost"}
TABLE_ROW = re.compile(r"^\|\s*`([^`]+)`\s*\|\s*`?([^|`]*?)`?\s*\|\s*([^|]*?)\s*\|\s*([^|]*?)\s*\|\s*$")


def read_code_model(build_dir):
    """Targets of one tree: name -> {folder sources, dependency names}."""
    reply = os.path.join(build_dir, ".cmake", "api", "v1", "reply")
    indexes = sorted(glob.glob(os.path.join(reply, "index-*.json")))
    if not indexes:
        raise OSError(f"{build_dir}: no CMake file-API reply (configure it with scripts/build.sh)")
    with open(indexes[-1]) as f:
        index = json.load(f)
    model_file = next(o["jsonFile"] for o in index["objects"] if o["kind"] == "codemodel")
    with open(os.path.join(reply, model_file)) as f:
        model = json.load(f)
    entries = model["configurations"][0]["targets"]
    names = {t["id"]: t["name"] for t in entries}
    targets = {}
    for entry in entries:
        with open(os.path.join(reply, entry["jsonFile"])) as f:
            target = json.load(f)
        sources = [s["path"] for s in target.get("sources", [])
                   if not s.get("isGenerated") and not os.path.isabs(s["path"])]
        deps = {names[d["id"]] for d in target.get("dependencies", [])}
        targets[target["name"]] = {"sources": sources, "deps": deps, "type": target["type"]}
    return targets


def own(targets):
    """The project's own targets: those with sources in the source tree."""
    return {n: t for n, t in targets.items() if t["sources"]}


LINKED_INTO_USER = {"STATIC_LIBRARY", "OBJECT_LIBRARY", "INTERFACE_LIBRARY"}


def direct(targets, name):
    """Dependencies of `name` that do not also come through another one (a
    static or object library's own links; a DLL's or a program's are not
    the user's)."""
    def reach(start, seen):
        if targets[start]["type"] not in LINKED_INTO_USER:
            return seen
        for dep in targets[start]["deps"]:
            if dep not in seen and dep in targets:
                seen.add(dep)
                reach(dep, seen)
        return seen
    deps = {d for d in targets[name]["deps"] if d in targets}
    through = set()
    for dep in deps:
        through |= reach(dep, set())
    return deps - through


def folder(sources):
    parts = os.path.commonpath(sources) if len(sources) > 1 else os.path.dirname(sources[0])
    return parts + "/"


def read_table(path):
    rows = []
    with open(path) as f:
        for line in f:
            match = TABLE_ROW.match(line.rstrip("\n"))
            if match:
                name, where, trees, deps = match.groups()
                deps = {d.strip().strip("`") for d in deps.split(",") if d.strip() not in ("", "—", "-")}
                rows.append((name, where.strip(), trees.strip(), deps))
    return rows


def tree_argument(text):
    """TREE:BUILD_DIR, as (tree, build folder)."""
    tree, colon, build_dir = text.partition(":")
    if not tree or not colon or not build_dir:
        raise argparse.ArgumentTypeError(f"{text!r} is not TREE:BUILD_DIR")
    return tree, build_dir


def parse_arguments(argv):
    """The command line; argparse exits with status 2 on one it cannot read."""
    parser = argparse.ArgumentParser(
        prog="check_layout.py",
        description="Checks the build's targets against the architecture note's table.")
    parser.add_argument("architecture", metavar="ARCHITECTURE.md",
                        help="the note that holds the table of targets")
    parser.add_argument("trees", nargs="+", type=tree_argument, metavar="TREE:BUILD_DIR",
                        help="a tree's name (as the table's trees column has it) and its "
                             "build folder")
    return parser.parse_args(argv)


def main(argv):
    args = parse_arguments(argv[1:])
    try:
        table = read_table(args.architecture)
        trees = {}
        for tree, build_dir in args.trees:
            trees[tree] = own(read_code_model(build_dir))
    except (OSError, ValueError, KeyError, StopIteration) as error:
        print(f"check_layout: {error}", file=sys.stderr)
        return 2

    problems = []
    built = {}  # target -> {tree: (folder, direct deps)}
    for tree, targets in trees.items():
        for name, target in targets.items():
            sources = target["sources"]
            in_tests = [s for s in sources if s.startswith("tests/")]
            if in_tests and len(in_tests) == len(sources):
                continue  # a test program or test support: not in the table
            if in_tests:
                problems.append(f"{name} ({tree}) compiles files of tests/: {', '.join(in_tests)}")
            if name in HOST_TARGETS:
                outside = [s for s in sources if not s.startswith("host/")]
                if outside:
                    problems.append(f"{name} ({tree}) compiles files outside host/: {', '.join(outside)}")
            built.setdefault(name, {})[tree] = (folder(sources), direct(targets, name))

    listed = set()
    above = set()
    for name, where, tree_words, deps in table:
        listed.add(name)
        in_trees = built.get(name, {})
        want_trees = set(trees) if tree_words == "all" else {w.strip() for w in tree_words.split(",")}
        if set(in_trees) != want_trees & set(trees):
            problems.append(f"{name}: built in {sorted(in_trees) or 'no tree'}, "
                            f"the table says {tree_words}")
        for tree, (actual_folder, actual_deps) in in_trees.items():
            if actual_folder != where:
                problems.append(f"{name} ({tree}): sources in {actual_folder}, the table says {where}")
            # A dependency built in another tree only (the native memory
            # substitute) is not expected here.
            expected_deps = {d for d in deps if tree in built.get(d, {})}
            if actual_deps != expected_deps:
                problems.append(f"{name} ({tree}): depends on {sorted(actual_deps) or 'nothing'}, "
                                f"the table says {sorted(expected_deps) or 'nothing'}")
        upward = deps - above
        if upward:
            problems.append(f"{name}: depends on {sorted(upward)}, not listed above it")
        above.add(name)
    for name in sorted(set(built) - listed):
        problems.append(f"{name}: built ({', '.join(sorted(built[name]))}) but not in the table")

    for line in problems:
        print(f"check_layout: {line}")
    if not problems:
        print(f"check_layout: {len(listed)} targets as docs/architecture.md lists them, "
              f"in {', '.join(sorted(trees))}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
