#!/usr/bin/env python3
"""The benchmark report: reads what scripts/bench.sh measured and writes
docs/performance.md and the chart's data (and the chart, with gnuplot); and
the user's guide's table of speeds, from docs/performance.md.

    bench_report.py write DIR [--doc docs/performance.md] [--chart docs/performance.png]
    bench_report.py guide [--doc docs/performance.md] [--guide docs/guide.md] [--check]
    bench_report.py check FILE.json...     (runs of ortho_bench or method_bench)

DIR holds (names as scripts/bench.sh writes them):
    main-R.json          ortho_bench, fast paths, Google Benchmark JSON, run R
    pillow-R.json        optional: bench/pillow_bench.py, Pillow's rotation (side
                         "pillow", the same JSON), run right after main-R.json
    path-LABEL-R.json    ortho_bench by another path (reference, a level, release-first)
    before-R.json        optional: ortho_bench built from an earlier commit
    peak-MODE.txt        ortho_peak's line and "maxrss_kib N"
    methods-WxH.json     method_bench --json under Wine
    methods-before-WxH.json  optional: the same method_bench calling the earlier
                         commit's DLL
    runinfo.txt          optional "key value" lines: commit (the full hash of
                         the commit measured), tree (clean, or with changes),
                         command (how bench.sh was run), wine (its version),
                         before (the earlier commit) and before_build (how
                         that commit's ortho_bench was built)

The operations, sizes and methods are the ones the runs hold: a benchmark
row added to ortho_bench or method_bench shows in every table without a
change here.  The goal table lives here and nowhere else; a goal row whose
figures no run holds is reported as not measured.  Every ratio is taken
within one run (ours and the other side at the same size from the same
process; Pillow's side from the Pillow run of the same number, made right
after it); the report gives the median over the runs with the lowest and
highest run beside it.  A goal is met when the median meets it; where the
spread crosses the limit, the report says so.

guide rewrites the part of the guide's section "Speed" between GUIDE_BEGIN
and GUIDE_END from docs/performance.md's own lines (the run's facts and the
method table), so the two cannot tell different stories; with --check it
only compares and exits 1 with a one-line reason when they differ.

Exit status 2 when an input cannot be read.
"""
import argparse
import glob
import json
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import textwrap

# The sizes the goals are set at (scripts/bench.sh runs ortho_bench at both).
GOAL_SIZES = ["1920x1080", "4096x4096"]
NOTES_FILE = "docs/performance-notes.md"

# The goals.  Each is met when any of its alternatives is met; an
# alternative is (against, limit) with against "floor", a peer ("opencv",
# "pillow"), "peer" (the faster of the two in each run) or "ours:OP" (our
# own operation OP at the same size).  "stretch" limits are reported beside
# the goal, never in its place.  "levels" are the paths a goal is judged on:
# "best" (the main runs, the default) and the labels of other paths.
PEERS = {"opencv": "OpenCV", "pillow": "Pillow"}
KIND_LEVELS = ["best", "sse2"]
# vor_Straighten's search for its rectangle, one row per resampling kind,
# and the rotation of that kind whose pixel work it is set against.
STRAIGHTEN_SEARCHES = [("straighten30nearest", "near30px"), ("straighten30bilinear", "rot30px"),
                       ("straighten30bicubic", "cubic30px")]
GOALS = [
    # Speed, part 3.
    {"ops": ["rot30"], "sizes": GOAL_SIZES, "alts": [("opencv", 0.7)], "stretch": ("opencv", 0.5),
     "what": "whole RotateDib call <= 0.7x OpenCV warpAffine (stretch 0.5x)"},
    {"ops": ["rot30px"], "sizes": GOAL_SIZES, "alts": [("opencv", 0.5)], "stretch": ("opencv", 0.4),
     "what": "pixel work alone <= 0.5x OpenCV (stretch 0.4x)"},
    {"ops": ["rot90", "rot270"], "sizes": ["4096x4096"], "alts": [("floor", 1.5)],
     "what": "quarter turn <= 1.5x the floor"},
    {"ops": ["rot90", "rot270"], "sizes": ["1920x1080"], "alts": [("floor", 2.0)],
     "what": "quarter turn <= 2.0x the floor"},
    {"ops": ["flipH", "flipV", "rot180"], "sizes": GOAL_SIZES, "alts": [("floor", 1.15)],
     "what": "mirror or half turn <= 1.15x the floor"},
    # The first speed goals, still held.
    {"ops": ["flipV"], "sizes": GOAL_SIZES, "alts": [("floor", 1.1)],
     "what": "(earlier goal) vertical mirror within 1.1x of the floor"},
    {"ops": ["flipH", "rot180"], "sizes": GOAL_SIZES, "alts": [("opencv", 0.7), ("floor", 1.2)],
     "what": "(earlier goal) <= 0.7x OpenCV or within 1.2x of the floor"},
    {"ops": ["rot90", "rot270"], "sizes": GOAL_SIZES, "alts": [("opencv", 0.5), ("floor", 1.5)],
     "stretch": ("opencv", 0.35),
     "what": "(earlier goal) <= 0.5x OpenCV (stretch 0.35x) or within 1.5x of the floor"},
    {"ops": ["rot30", "rot30px"], "sizes": GOAL_SIZES, "alts": [("opencv", 1.0)],
     "stretch": ("opencv", 0.6), "what": "(earlier goal) <= 1.0x OpenCV (stretch 0.6x)"},
    # The transpose (about the main diagonal) and the transverse (about the
    # other one); their OpenCV peers are cv::transpose and, for the
    # transverse, cv::transpose followed by cv::flip.
    {"ops": ["transpose", "transverse"], "sizes": ["4096x4096"], "alts": [("floor", 1.5)],
     "what": "transpose or transverse <= 1.5x the floor"},
    {"ops": ["transpose", "transverse"], "sizes": ["4096x4096"], "alts": [("opencv", 1.0)],
     "strict": True, "what": "transpose or transverse ahead of its OpenCV peer (< 1.0x)"},
    # The resampling kinds beside the peer of each (the bilinear rotation's
    # goals are the rot30 and rot30px rows above, unchanged).
    {"ops": ["near30px"], "sizes": GOAL_SIZES, "alts": [("peer", 1.0)], "levels": KIND_LEVELS,
     "what": "nearest <= 1.0x the faster peer (OpenCV INTER_NEAREST, Pillow NEAREST)"},
    {"ops": ["cubic30px"], "sizes": GOAL_SIZES, "alts": [("opencv", 1.0)], "levels": KIND_LEVELS,
     "what": "bicubic <= 1.0x OpenCV INTER_CUBIC"},
] + [
    {"ops": [search], "sizes": ["1920x1080"], "alts": [(f"ours:{rotation}", 0.05)],
     "levels": KIND_LEVELS,
     "what": f"vor_Straighten's search <= 5% of the same kind's rotation ({rotation})"}
    for search, rotation in STRAIGHTEN_SEARCHES
]
# Stretch goal under Wine: whole vor_Rotate over whole vor_FlipH.
METHOD_GOAL = {"size": "1920x1080", "num": "vor_Rotate", "den": "vor_FlipH", "limit": 1.25}
# What method_bench's calls with arguments do, in the report's and the
# guide's words; each is said where its method was measured.
METHOD_CALLS = {
    "vor_Rotate": "`vor_Rotate` turns by 30 degrees about the middle into a picture of the "
                  "same size",
    "vor_RotateFit": "`vor_RotateFit` by 30 degrees on white into the picture that holds all "
                     "of it",
}


def call_words(names):
    """What the measured methods with arguments did, or "" for none."""
    return "; ".join(METHOD_CALLS[n] for n in dict.fromkeys(names) if n in METHOD_CALLS)
# Peak memory: each transform's excess over "none" is its destination block,
# within this much page and allocator slack.
PEAK_SLACK_KIB = 1024


class InputError(Exception):
    pass


def load_json(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        raise InputError(f"{path}: {e}")


def read_gbench(path):
    """One ortho_bench run: its context and {(op, side, size): seconds}, in
    the order ortho_bench registers its benchmarks (the JSON lists them in
    the order they ran, which random interleaving shuffles).

    side is "ours", "opencv" or "floor".  Takes each benchmark's median
    aggregate, or its single run when there were no repetitions."""
    data = load_json(path)
    times = {}
    try:
        benchmarks = sorted(data.get("benchmarks", []), key=lambda b: b.get("family_index", 0))
        for b in benchmarks:
            if b.get("error_occurred"):
                continue
            median = b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median"
            single = b.get("run_type") == "iteration" and b.get("repetitions", 1) <= 1
            if not (median or single):
                continue
            parts = b.get("run_name", b["name"]).split("/")
            if parts[0] == "floor" and len(parts) >= 2:
                key = ("floor", "floor", parts[1])
            elif len(parts) >= 3:
                key = (parts[0], parts[1], parts[2])
            else:
                continue
            if not re.fullmatch(r"\d+x\d+", key[2]):
                raise ValueError(f"size {key[2]!r} in {b['name']}")
            scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b.get("time_unit", "ns")]
            times[key] = float(b["real_time"]) * scale
        context = data.get("context", {})
        if not isinstance(context, dict):
            raise TypeError("context is not an object")
    except (AttributeError, KeyError, TypeError, ValueError) as e:
        raise InputError(f"{path}: not Google Benchmark's JSON ({type(e).__name__}: {e})")
    return context, times


def pixels(size):
    w, h = size.split("x")
    return int(w) * int(h)


def by_pixels(sizes):
    """Sizes "WxH", smallest picture first."""
    return sorted(set(sizes), key=lambda s: (pixels(s), s))


def operations_of(times_list):
    """The operations that have figures of ours, in ortho_bench's order
    (each run's, an operation only a later run holds after the others)."""
    ops = []
    for times in times_list:
        for op, side, _ in times:
            if side == "ours" and op not in ops:
                ops.append(op)
    return ops


def numbered(directory, stem):
    """Files stem-1.json, stem-2.json, ... in run order."""
    found = glob.glob(os.path.join(directory, f"{stem}-*.json"))
    def run(path):
        m = re.search(r"-(\d+)\.json$", path)
        return int(m.group(1)) if m else 0
    return sorted((p for p in found if re.search(r"-\d+\.json$", p)), key=run)


def against_key(op, against):
    """The (operation, side) an alternative other than "peer" divides by."""
    if against == "floor":
        return ("floor", "floor")
    if against.startswith("ours:"):
        return (against[len("ours:"):], "ours")
    return (op, against)


def against_time(times, op, against, size):
    """The other side's time in one run, or None; "peer" is the faster of
    the peers, and needs them all."""
    if against == "peer":
        peers = [times.get((op, p, size)) for p in PEERS]
        return None if None in peers else min(peers)
    return times.get(against_key(op, against) + (size,))


def against_words(against):
    if against == "floor":
        return "floor"
    if against == "peer":
        return "the faster peer"
    if against.startswith("ours:"):
        return against[len("ours:"):]
    return PEERS[against]


class Runs:
    """Several runs of one path: per-run figures and their summaries."""

    def __init__(self, paths):
        self.runs = [read_gbench(p) for p in paths]
        self.context = self.runs[0][0] if self.runs else {}

    def __len__(self):
        return len(self.runs)

    def merge(self, other):
        """Takes another program's runs in as part of these, run R with run R
        (Pillow's side, measured right after each run)."""
        for (_, times), (_, more) in zip(self.runs, other.runs):
            times.update(more)

    def operations(self):
        return operations_of(t for _, t in self.runs)

    def sizes(self):
        return by_pixels(k[2] for _, t in self.runs for k in t)

    def has(self, op, side, size):
        return bool(self.values(op, side, size))

    def values(self, op, side, size):
        return [t[(op, side, size)] for _, t in self.runs if (op, side, size) in t]

    def ns(self, op, side, size):
        """Median ns per pixel over the runs, or None."""
        v = self.values(op, side, size)
        return statistics.median(v) / pixels(size) * 1e9 if v else None

    def ratios(self, op, against, size):
        """ours / against within each run that has both."""
        out = []
        for _, t in self.runs:
            a, b = t.get((op, "ours", size)), against_time(t, op, against, size)
            if a is not None and b:
                out.append(a / b)
        return out

    def faster_peers(self, op, size):
        """The name of the faster peer in each run that has them all."""
        out = []
        for _, t in self.runs:
            peers = {p: t.get((op, p, size)) for p in PEERS}
            if None not in peers.values():
                out.append(PEERS[min(peers, key=peers.get)])
        return out


def spread(values):
    """(median, lowest, highest) or None."""
    if not values:
        return None
    return statistics.median(values), min(values), max(values)


def fmt(x, digits=3):
    return "-" if x is None else f"{x:.{digits}f}"


def fmt_spread(s):
    if s is None:
        return "-"
    med, lo, hi = s
    return f"{med:.2f} ({lo:.2f}–{hi:.2f})" if hi > lo else f"{med:.2f}"


def fmt_share(s):
    """A spread of ratios as percentages, two figures each: a share of our
    own operation's time, far below 1."""
    med, lo, hi = (f"{100 * x:.2g}" for x in s)
    return f"{med}% ({lo}–{hi}%)" if hi != lo else f"{med}%"


def judge(s, limit, strict=False):
    """'yes', 'no' and whether the spread crosses the limit; a strict limit
    is met only below it (ahead of the other side, not level with it)."""
    med, lo, hi = s
    met = med < limit if strict else med <= limit
    return ("yes" if met else "**no**"), (lo <= limit < hi)


# ---------------------------------------------------------------------------
# Sections of the report.

def run(cmd):
    try:
        return subprocess.run(cmd, capture_output=True, text=True, timeout=20).stdout.strip()
    except (OSError, subprocess.SubprocessError):
        return ""


def processor():
    """The processor as the report names it, and its instruction-set flags."""
    cpu, flags = "?", set()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name") and cpu == "?":
                    cpu = line.split(":", 1)[1].strip()
                if line.startswith("flags") and not flags:
                    flags = set(line.split(":", 1)[1].split())
    except OSError:
        pass
    hyper = re.search(r"Hypervisor vendor:\s*(.+)", run(["lscpu"]))
    virtual = f" (virtual machine, {hyper.group(1).strip()})" if hyper else ""
    return f"{cpu}{virtual}, {os.cpu_count()} cores", flags


# The run's facts, one "- label: value" line each in the report's section
# "The run"; the guide's speed table is made from them (guide_block).
RUN_SECTION = "## The run"
RUN_LABELS = ("commit", "date", "command", "machine", "Wine", "method calls")


def run_section(main, runinfo, methods):
    tree = runinfo.get("tree", "?")
    tree_words = ("the tree clean" if tree == "clean" else
                  "the tree with uncommitted changes: the figures are not that commit's alone"
                  if tree == "with changes" else "the tree not recorded")
    calls = next(iter(methods.values()))["calls"] if methods else None
    facts = {
        "commit": f"`{runinfo.get('commit', '?')}`, {tree_words}",
        "date": main.context.get("date", "?")[:10],
        "command": f"`{runinfo.get('command', 'bash scripts/bench.sh')}`",
        "machine": processor()[0],
        "Wine": runinfo.get("wine", "not run"),
        "method calls": f"the median of {calls} calls a figure" if calls else "not measured",
    }
    return [RUN_SECTION, ""] + [f"- {label}: {facts[label]}" for label in RUN_LABELS] + [""]


def machine_section(main, pillow):
    cpu, flags = processor()
    lscpu = run(["lscpu"])
    caches = "; ".join(f"{k.strip()} {v.strip()}" for k, v in
                       (l.split(":", 1) for l in lscpu.splitlines() if ":" in l)
                       if re.match(r"\s*(L1d|L2|L3)", k))
    mem = "?"
    try:
        with open("/proc/meminfo") as f:
            kib = int(re.search(r"MemTotal:\s+(\d+)", f.read()).group(1))
            mem = f"{kib / 1048576:.1f} GiB"
    except (OSError, AttributeError):
        pass
    compiler = run(["g++", "--version"]).splitlines()[:1] or ["?"]
    gbench = run(["dpkg-query", "-W", "-f=${Version}", "libbenchmark-dev"]) or "?"
    used = " ".join(s for s in ("ssse3", "avx2") if s in flags) or "none beyond SSE2"
    return [
        "## Machine", "",
        f"- CPU: {cpu}; {caches}",
        f"- instruction sets the fast paths use here: {used} (level "
        f"{main.context.get('pt_best_level', '?')}, chosen at run time)",
        f"- memory: {mem}",
        f"- {compiler[0]}; OpenCV {main.context.get('pt_opencv', '?')} "
        f"(`cv::setNumThreads(1)`); Google Benchmark {gbench}; "
        + (f"Pillow {pillow.context.get('pt_pillow', '?')} (Debian's `/usr/bin/python3`)"
           if len(pillow) else "Pillow not run"),
        f"- load average when the first run started: {main.context.get('load_avg', '?')}",
        "",
    ]


def results_section(main):
    out = ["## Results (ns per pixel, median over the runs)", "",
           "Ratios are taken within each run; the median over the runs is given "
           "with the lowest and highest run in brackets.", "",
           "| size | operation | ours | OpenCV | Pillow | floor | ours / floor | ours / OpenCV | "
           "ours / Pillow |",
           "|---|---|---:|---:|---:|---:|---:|---:|---:|"]
    for size in main.sizes():
        for op in main.operations():
            out.append(f"| {size} | {op} | {fmt(main.ns(op, 'ours', size))} | "
                       f"{fmt(main.ns(op, 'opencv', size))} | {fmt(main.ns(op, 'pillow', size))} | "
                       f"{fmt(main.ns('floor', 'floor', size))} | "
                       f"{fmt_spread(spread(main.ratios(op, 'floor', size)))} | "
                       f"{fmt_spread(spread(main.ratios(op, 'opencv', size)))} | "
                       f"{fmt_spread(spread(main.ratios(op, 'pillow', size)))} |")
    return out + [""]


def goal_missing(runs, op, against, size):
    """The figures a goal's alternative needs that no run holds."""
    needs = [(op, "ours")]
    needs += [(op, p) for p in PEERS] if against == "peer" else [against_key(op, against)]
    return [f"{o}/{side}/{size}" if o != "floor" else f"floor/{size}"
            for o, side in needs if not runs.has(o, side, size)]


def peer_note(runs, op, size):
    """Which peer was the faster, over the runs."""
    names = runs.faster_peers(op, size)
    counts = {n: names.count(n) for n in dict.fromkeys(names)}
    if len(counts) == 1:
        return f"faster peer: {names[0]}"
    return "faster peer: " + ", ".join(f"{n} in {c} runs" for n, c in counts.items())


def goal_rows(main, paths=None):
    """One row per goal, level, size and operation: (goal, size, op, cells,
    met, notes), op naming its level where that is not the best one, met
    None where no alternative has its figures."""
    rows = []
    for goal in GOALS:
        strict = goal.get("strict", False)
        for level in goal.get("levels", ["best"]):
            runs = main if level == "best" else (paths or {}).get(level)
            for size in goal["sizes"]:
                for op in goal["ops"]:
                    label = op if level == "best" else f"{op} at {level}"
                    if not runs:
                        rows.append((goal, size, label, [], None, [f"no figures: no {level} runs"]))
                        continue
                    rows.append((goal, size, label) + judge_goal(runs, goal, op, size, strict))
    return rows


def judge_goal(runs, goal, op, size, strict):
    """(cells, met, notes) of one goal row."""
    cells, met, notes, missing = [], None, [], []
    for against, limit in goal["alts"]:
        s = spread(runs.ratios(op, against, size))
        if s is None:
            missing += goal_missing(runs, op, against, size)
            continue
        verdict, crosses = judge(s, limit, strict)
        met = bool(met) or verdict == "yes"
        if against.startswith("ours:"):
            cells.append(f"{fmt_share(s)} of {against_words(against)}")
        else:
            cells.append(f"{fmt_spread(s)} × {against_words(against)}")
        if against == "peer":
            notes.append(peer_note(runs, op, size))
        if crosses:
            notes.append(f"spread crosses {limit}x")
    if met is None:
        notes.append("no figures: " + ", ".join(dict.fromkeys(missing)))
    elif "stretch" in goal:
        against, limit = goal["stretch"]
        s = spread(runs.ratios(op, against, size))
        if s:
            notes.append("stretch met" if s[0] <= limit else "stretch not met")
    return cells, met, notes


def goals_section(rows, methods, peak):
    out = ["## Goals", "",
           "Met when the median over the runs meets the goal; \"spread crosses\" "
           "when the lowest and highest run lie on both sides of it; \"not measured\" "
           "when no run holds the figures the goal needs.", "",
           "| goal | size | operation | ratio: median (lowest–highest) | met | note |",
           "|---|---|---|---:|---|---|"]
    for goal, size, op, cells, met, notes in rows:
        verdict = "**not measured**" if met is None else "yes" if met else "**no**"
        out.append(f"| {goal['what']} | {size} | {op} | {'; '.join(cells) or '-'} | "
                   f"{verdict} | {', '.join(notes)} |")
    m = method_ratio(methods)
    what = (f"(stretch) whole {METHOD_GOAL['num']} <= {METHOD_GOAL['limit']}x whole "
            f"{METHOD_GOAL['den']}, under Wine | {METHOD_GOAL['size']} | {METHOD_GOAL['num']}")
    if m:
        med, lo, hi = m
        crosses = lo <= METHOD_GOAL["limit"] < hi
        out.append(f"| {what} | {fmt_spread(m)} × {METHOD_GOAL['den']} | "
                   f"{'yes' if med <= METHOD_GOAL['limit'] else '**no**'} | "
                   f"one run; spread over its repetitions{', spread crosses' if crosses else ''} |")
    else:
        out.append(f"| {what} | - | **not measured** | no figures: {METHOD_GOAL['num']} and "
                   f"{METHOD_GOAL['den']} at {METHOD_GOAL['size']} |")
    if peak:
        out.append(f"| peak memory = source + destination | 4096x4096 | every transform | "
                   f"(table below) | {'yes' if peak['met'] else '**no**'} | |")
    return out + [""]


def method_ratio(methods):
    data = methods.get(METHOD_GOAL["size"])
    if not data:
        return None
    by = {m["name"]: m for m in data["methods"]}
    num, den = by.get(METHOD_GOAL["num"]), by.get(METHOD_GOAL["den"])
    if not num or not den:
        return None
    pairs = [a / b for a, b in zip(num["whole"], den["whole"]) if b > 0]
    med = num["median"]["seconds"] / den["median"]["seconds"]
    return (med, min(pairs + [med]), max(pairs + [med]))


def before_section(before, main, runinfo):
    if not len(before):
        return []
    built = runinfo.get("before_build")
    out = [f"## Before and after (ns per pixel, median over {len(before)} runs each)", "",
           f"\"before\" is ortho_bench built from commit {runinfo.get('before', '?')}"
           f"{' (' + built + ')' if built else ''}, \"now\" from commit "
           f"{runinfo.get('commit', '?')}; each run of the one is followed by a run of the "
           "other in the same session.", "",
           "| size | operation | ours before | ours now | change | floor before | floor now | "
           "ours / floor before | ours / floor now |",
           "|---|---|---:|---:|---:|---:|---:|---:|---:|"]
    for size in by_pixels(main.sizes() + before.sizes()):
        for op in operations_of([t for _, t in main.runs] + [t for _, t in before.runs]):
            b, a = before.ns(op, "ours", size), main.ns(op, "ours", size)
            change = f"{(a / b - 1) * 100:+.0f}%" if a and b else "-"
            out.append(f"| {size} | {op} | {fmt(b)} | {fmt(a)} | {change} | "
                       f"{fmt(before.ns('floor', 'floor', size))} | {fmt(main.ns('floor', 'floor', size))} | "
                       f"{fmt_spread(spread(before.ratios(op, 'floor', size)))} | "
                       f"{fmt_spread(spread(main.ratios(op, 'floor', size)))} |")
    return out + [""]


PATH_TEXT = {
    "reference": "the plain reference loops (as the transforms were before any fast path)",
    "plain": "the fast paths held to kLevelPlain (no vector code of their own)",
    "sse2": "held to SSE2 (the rotation's two-lane code for every kind; what an SSE2-only "
            "processor gets; OpenCV and Pillow as in the main runs)",
    "ssse3": "held to SSSE3 (the lossless transforms' 16-byte shuffles)",
    "release-first": "the best level, with each rotation result released before the next "
                     "call's source copy is made (`--release-first`: natively glibc then "
                     "hands the top of its heap back and the next call's blocks are fresh "
                     "pages)",
}


def paths_section(paths, main):
    if not paths:
        return []
    labels = [l for l in PATH_TEXT if l in paths]
    out = ["## By path (ns per pixel, median over the runs)", ""]
    out += [f"- {l}: {PATH_TEXT[l]}, {len(paths[l])} runs" for l in labels]
    out += ["- best: the main runs above", "",
            "| size | operation | path | ours | floor | ours / floor | ours / OpenCV | "
            "ours / Pillow |",
            "|---|---|---|---:|---:|---:|---:|---:|"]
    for size in main.sizes():
        for op in main.operations():
            for label, runs in [(l, paths[l]) for l in labels] + [("best", main)]:
                ours = runs.ns(op, "ours", size)
                if ours is None:
                    continue
                out.append(f"| {size} | {op} | {label} | {fmt(ours)} | "
                           f"{fmt(runs.ns('floor', 'floor', size))} | "
                           f"{fmt_spread(spread(runs.ratios(op, 'floor', size)))} | "
                           f"{fmt_spread(spread(runs.ratios(op, 'opencv', size)))} | "
                           f"{fmt_spread(spread(runs.ratios(op, 'pillow', size)))} |")
    return out + [""]


def read_peak(directory):
    rows = {}
    for path in glob.glob(os.path.join(directory, "peak-*.txt")):
        with open(path) as f:
            text = f.read()
        m = re.search(r"mode (\S+) source_bytes (\d+) dest_bytes (\d+) blocks_allocated (\d+)", text)
        k = re.search(r"maxrss_kib (\d+)", text)
        if m and k:
            rows[m.group(1)] = {"source": int(m.group(2)), "dest": int(m.group(3)),
                                "blocks": int(m.group(4)), "kib": int(k.group(1))}
    if "none" not in rows:
        return None
    base = rows["none"]["kib"]
    met = all(r["blocks"] == 1 and r["kib"] - base <= r["dest"] / 1024 + PEAK_SLACK_KIB
              for mode, r in rows.items() if mode != "none")
    return {"rows": rows, "base": base, "met": met}


def peak_section(peak, operations):
    """operations: the benchmark's order, which the modes follow."""
    if not peak:
        return []
    out = ["## Peak memory of one transform", "",
           "`/usr/bin/time -f %M build/release/bench/ortho_peak MODE 4096 4096`: the program "
           "makes a 4096 x 4096 source block, writes every byte, runs one transform and "
           "exits; `none` only makes the source.  rot30 is `RotateDib`, which releases "
           "the source itself.", "",
           "| mode | maximum resident set (KiB) | above `none` (KiB) | destination block (KiB) "
           "| blocks the transform allocated |", "|---|---:|---:|---:|---:|"]
    order = ["none"] + [op for op in operations if op in peak["rows"]]
    order += sorted(m for m in peak["rows"] if m not in order)
    for mode in order:
        r = peak["rows"][mode]
        out.append(f"| {mode} | {r['kib']} | {r['kib'] - peak['base']} | {r['dest'] / 1024:.0f} | "
                   f"{r['blocks'] if mode != 'none' else '-'} |")
    out += ["", ("Met: each transform's excess over `none` is its destination block "
                 f"(within {PEAK_SLACK_KIB} KiB), and it allocates nothing else.") if peak["met"]
            else "**Not met**: a transform holds more than its destination block (table above).", ""]
    return out


def methods_section(methods, runinfo):
    if not methods:
        return ["## Whole method calls under Wine", "", "Not measured: no method_bench figures.", ""]
    any_data = next(iter(methods.values()))
    said = call_words(m["name"] for d in methods.values() for m in d["methods"])
    said = f"; {said}" if said else ""
    out = ["## Whole method calls under Wine", "",
           f"`build/win32/bench/method_bench.exe --json FILE W H {any_data['calls']}` under "
           f"{runinfo.get('wine', 'Wine')}: the real `PictureTransforms.dll` (mingw-w64 i686, "
           "SSE2 doubles) in the substitute host, each method called by name with its argument "
           f"words{said}.  Each figure is the median of {any_data['calls']} calls (ms per call); the "
           "split is the same steps linked into the benchmark and timed one by one "
           "(bench/method_bench.cpp says how).", "",
           "| size | method | whole call | round trip | transform | rest | round trip / whole | "
           "transform (ns per pixel) |", "|---|---|---:|---:|---:|---:|---:|---:|"]
    for size in by_pixels(methods):
        for m in methods[size]["methods"]:
            d = m["median"]
            out.append(f"| {size} | {m['name']} | {d['seconds'] * 1e3:.1f} | {d['gdi'] * 1e3:.1f} | "
                       f"{d['transform'] * 1e3:.1f} | {d['rest'] * 1e3:.1f} | "
                       f"{100 * d['gdi'] / d['seconds']:.0f}% | "
                       f"{d['transform'] / pixels(size) * 1e9:.2f} |")
    out += ["", "The round trip by its parts (ms per call):", "",
            "| size | method | to DIB | host draws | surface | copy | read-back | rest of to DIB | "
            "to picture |", "|---|---|---:|---:|---:|---:|---:|---:|---:|"]
    for size in by_pixels(methods):
        for m in methods[size]["methods"]:
            d = m["median"]
            other = d["to_dib"] - d["draw"] - d["surface"] - d["copy"] - d["readback"]
            out.append(f"| {size} | {m['name']} | {d['to_dib'] * 1e3:.1f} | {d['draw'] * 1e3:.1f} | "
                       f"{d['surface'] * 1e3:.1f} | {d['copy'] * 1e3:.1f} | "
                       f"{d['readback'] * 1e3:.1f} | {other * 1e3:.1f} | {d['to_picture'] * 1e3:.1f} |")
    return out + [""]


def dll_transform_change(before, now):
    """How much less (negative) or more time the DLL's own transform takes
    now, from two method_bench medians of one method: each run's "rest"
    (the DLL's whole call beyond this commit's linked steps, repetition by
    repetition) over its linked transform, so that a drift of the machine
    between the two runs falls out.  None without the figures."""
    try:
        tb, rb = before["transform"], before["rest"]
        tn, rn = now["transform"], now["rest"]
        return ((tn + rn) / tn) / ((tb + rb) / tb) - 1
    except (KeyError, TypeError, ZeroDivisionError):
        return None


def methods_before_section(before, now, runinfo):
    if not before:
        return []
    out = ["## Before and after under Wine (ms per call)", "",
           f"\"before\" is `PictureTransforms.dll` built from commit {runinfo.get('before', '?')}, "
           f"\"now\" from commit {runinfo.get('commit', '?')}: both called by this commit's "
           "`method_bench.exe`, the one DLL's run followed by the other's at each size.  The "
           "whole calls come from two runs, so the machine's drift between them is in their "
           "difference; \"beyond the steps\" is each DLL's whole call less this commit's "
           "steps linked into the benchmark, repetition by repetition (the rest above), and "
           "\"transform change\" the DLL's own transform now against before, from each run's "
           "beyond-the-steps over its linked transform.", "",
           "| size | method | whole call before | whole call now | beyond the steps before | "
           "beyond the steps now | transform (linked) | transform change |",
           "|---|---|---:|---:|---:|---:|---:|---:|"]
    for size in by_pixels(list(before) + list(now)):
        was = {m["name"]: m["median"] for m in before.get(size, {}).get("methods", [])}
        got = {m["name"]: m["median"] for m in now.get(size, {}).get("methods", [])}
        for name in dict.fromkeys(list(got) + list(was)):
            b, a = was.get(name, {}), got.get(name, {})
            ms = [fmt(d[k] * 1e3, 1) if k in d else "-" for d, k in
                  ((b, "seconds"), (a, "seconds"), (b, "rest"), (a, "rest"), (a, "transform"))]
            change = dll_transform_change(b, a) if a and b else None
            out.append(f"| {size} | {name} | " + " | ".join(ms) +
                       f" | {'-' if change is None else f'{change * 100:+.0f}%'} |")
    return out + [""]


def write_chart(main, directory, chart, runs):
    data = os.path.join(directory, "chart.dat")
    sizes = main.sizes()
    with open(data, "w") as f:
        f.write("# operation, then ours opencv floor (ns per pixel) at " + " and ".join(sizes) + "\n")
        for op in main.operations():
            cells = []
            for size in sizes:
                for side, o in (("ours", op), ("opencv", op), ("floor", "floor")):
                    v = main.ns(o, side, size)
                    cells.append("-" if v is None else f"{v:.6g}")
            f.write(" ".join([op] + cells) + "\n")
    if not shutil.which("gnuplot"):
        return data, False
    plots = []
    for i, size in enumerate(sizes):
        c = 2 + 3 * i
        plots.append(f'set title "{size.replace("x", " x ")}"\n'
                     f'plot "{data}" using {c}:xtic(1) title "ours", "" using {c + 1} title "OpenCV", '
                     f'"" using {c + 2} title "floor (DibCreate + memcpy)"')
    script = f"""set terminal pngcairo size 1100,560 font "DejaVu Sans,10"
set output "{chart}"
set datafile missing "-"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set ylabel "ns per pixel (median of {runs} runs, log scale)"
set logscale y
set yrange [0.05:*]
set grid ytics
set key top left
set multiplot layout 1,{len(sizes)} title "PictureTransforms (single thread): ours, OpenCV and the copy limit"
{chr(10).join(plots)}
unset multiplot
"""
    done = subprocess.run(["gnuplot"], input=script, text=True).returncode == 0
    return data, done


def read_runinfo(directory):
    info = {}
    path = os.path.join(directory, "runinfo.txt")
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                if " " in line.strip():
                    k, v = line.strip().split(" ", 1)
                    info[k] = v
    return info


def read_methods(directory, stem="methods"):
    """{"WxH": method_bench's figures} from the STEM-WxH.json files."""
    methods = {}
    for path in glob.glob(os.path.join(directory, f"{stem}-[0-9]*x[0-9]*.json")):
        d = load_json(path)
        try:
            size = f"{int(d['width'])}x{int(d['height'])}"
            if not d["methods"] or not all("name" in m and "median" in m for m in d["methods"]):
                raise ValueError("no methods")
        except (KeyError, TypeError, ValueError) as e:
            raise InputError(f"{path}: not method_bench's figures ({e})")
        methods[size] = d
    return methods


def write(directory, doc, chart, notes_file):
    main = Runs(numbered(directory, "main"))
    if not len(main):
        raise InputError(f"{directory}: no main-R.json runs")
    labels = sorted({re.match(r"path-(.+)-\d+\.json$", os.path.basename(p)).group(1)
                     for p in glob.glob(os.path.join(directory, "path-*-*.json"))
                     if re.match(r"path-(.+)-\d+\.json$", os.path.basename(p))})
    paths = {l: Runs(numbered(directory, f"path-{l}")) for l in labels}
    # Pillow's runs are part of every path's run of the same number.
    pillow = Runs(numbered(directory, "pillow"))
    for runs in [main] + list(paths.values()):
        runs.merge(pillow)
    before = Runs(numbered(directory, "before"))
    methods = read_methods(directory)
    methods_before = read_methods(directory, "methods-before")
    peak = read_peak(directory)
    runinfo = read_runinfo(directory)
    goals = goal_rows(main, paths)

    data, charted = write_chart(main, directory, chart, len(main))
    lines = ["# Performance", "",
             "Written by `tools/bench_report.py` from the figures of `scripts/bench.sh` (the "
             f"run below): {len(main)} runs of "
             "`build/release/bench/ortho_bench`, each the median of 5 repetitions interleaved "
             "at random.  Chart: [performance.png](performance.png) "
             f"(data: `{os.path.relpath(data)}`{'' if charted else ', not drawn: no gnuplot'}).  "
             f"What no run measures is in the hand-written notes at the end ({notes_file}).", ""]
    lines += run_section(main, runinfo, methods)
    lines += machine_section(main, pillow)
    lines += ["## What is timed", "",
              "Every timed call makes its own destination and frees it, as a method does: ours "
              "through `FlipDib` / `QuarterTurnDib` / `RotateDib` (a new zero-filled block from "
              "`DibCreate`), OpenCV into a new `cv::Mat`, and the floor as `DibCreate` plus "
              "`memcpy` of the same bytes into the new block.  rot30 is the whole `RotateDib` "
              "call (30 degrees clockwise about the middle, same size, white background), "
              "with its release of the source and the release of its result, beside "
              "`warpAffine` (`INTER_LINEAR`, constant border) into a new `cv::Mat`; each "
              "call's source is a copy made outside the timed spans while the last call's "
              "result is still held (the release-first path below releases it first).  "
              "rot30px is the pixel work alone on both sides, into a destination made once "
              "and written by one untimed call before the timed ones; near30px and "
              "cubic30px are the same with the nearest and bicubic resampling "
              "(`RotatePixelsWith`) beside `INTER_NEAREST` and `INTER_CUBIC`.  Pillow's "
              "figures are `Image.rotate` (`NEAREST`, `BILINEAR`, `BICUBIC` beside "
              "near30px, rot30px and cubic30px) on the same picture's bytes, 30 degrees "
              "clockwise about the middle on white, the whole Python call into a new "
              "image, one thread, each run's right after ortho_bench's.  The "
              "straighten30 rows are `StraightenArguments` alone, the search for "
              "`vor_Straighten`'s rectangle at 30 degrees for one kind (no pixels, so no "
              "peer), set against that kind's rotation.  "
              "Pictures are random pixels.",
              ""]
    lines += goals_section(goals, methods, peak)
    lines += results_section(main)
    lines += before_section(before, main, runinfo)
    lines += paths_section(paths, main)
    lines += peak_section(peak, main.operations())
    lines += methods_section(methods, runinfo)
    lines += methods_before_section(methods_before, methods, runinfo)
    if os.path.exists(notes_file):
        with open(notes_file) as f:
            notes = f.read().strip().splitlines()
        if notes and notes[0].startswith("# "):
            notes = notes[1:]
        lines += [f"## Notes (hand-written, from {notes_file})", ""] + notes + [""]
    with open(doc, "w") as f:
        f.write("\n".join(lines).rstrip() + "\n")
    print(f"bench_report: wrote {doc}" + (f" and {chart}" if charted else ""))
    unmeasured = list(dict.fromkeys(f"{op} at {size}" for _, size, op, _, met, _ in goals
                                    if met is None))
    if unmeasured:
        print(f"bench_report: goals not measured (no figures): {', '.join(unmeasured)}",
              file=sys.stderr)


# ---------------------------------------------------------------------------
# The guide's speed table, from the report's own lines.

GUIDE_BEGIN = ("<!-- Speed: the lines from here to the end mark are made from "
               "docs/performance.md by tools/bench_report.py guide; edit neither by hand. -->")
GUIDE_END = "<!-- Speed: end of the lines made from docs/performance.md. -->"


def section_lines(text, heading):
    """The lines of one "## " section of the report, heading left out."""
    lines = text.splitlines()
    if heading not in lines:
        raise InputError(f"no section \"{heading}\"")
    start = lines.index(heading) + 1
    end = next((i for i in range(start, len(lines)) if lines[i].startswith("## ")), len(lines))
    return lines[start:end]


def read_run_facts(text):
    facts = {}
    for line in section_lines(text, RUN_SECTION):
        m = re.match(r"- ([^:]+): (.*)$", line)
        if m and m.group(1) in RUN_LABELS:
            facts[m.group(1)] = m.group(2)
    missing = [label for label in RUN_LABELS if label not in facts]
    if missing:
        raise InputError(f"section \"{RUN_SECTION}\" lacks {', '.join(missing)}")
    return facts


def read_method_table(text):
    """[(size, method, whole ms, transform ms)] from the first table of the
    report's method section, as its cells read."""
    table = [l for l in section_lines(text, "## Whole method calls under Wine")]
    start = next((i for i, l in enumerate(table) if l.startswith("| size | method |")), None)
    if start is None:
        raise InputError("no table of whole method calls")
    head = [c.strip() for c in table[start].strip("|").split("|")]
    try:
        columns = [head.index(c) for c in ("size", "method", "whole call", "transform")]
    except ValueError:
        raise InputError(f"the table of whole method calls has the columns {head}")
    rows = []
    for line in table[start + 2:]:
        if not line.startswith("|"):
            break
        cells = [c.strip() for c in line.strip("|").split("|")]
        if len(cells) != len(head):
            raise InputError(f"a row of the table of whole method calls: {line}")
        rows.append(tuple(cells[i] for i in columns))
    return rows


def whole_ms(cell):
    try:
        return f"{float(cell):.0f}"
    except ValueError:
        raise InputError(f"not a figure in the table of whole method calls: {cell!r}")


def guide_block(report):
    """The guide's lines between the two marks, from the report's text."""
    facts = read_run_facts(report)
    rows = read_method_table(report)
    if not rows:
        raise InputError("no whole method calls measured")
    sizes = by_pixels(r[0] for r in rows)
    methods = list(dict.fromkeys(r[1] for r in rows))
    figures = {(r[0], r[1]): (whole_ms(r[2]), whole_ms(r[3])) for r in rows}
    commit = re.match(r"`([0-9a-f]{7,40})`(.*)", facts["commit"])
    calls = re.match(r"the median of (\d+) calls", facts["method calls"])
    if not commit or not calls:
        raise InputError(f"the run's commit or calls unreadable: {facts['commit']!r}, "
                         f"{facts['method calls']!r}")
    changes = " (with changes not yet committed)" if "uncommitted" in commit.group(2) else ""
    said = call_words(methods)
    out = [GUIDE_BEGIN, "",
           "How long whole method calls take, in milliseconds a call, and how much of",
           "that is the transform itself:", "",
           "| method | " + " | ".join(f"{s.replace('x', ' × ')}: whole call | transform"
                                     for s in sizes) + " |",
           "|---|" + "---:|---:|" * len(sizes)]
    for m in methods:
        cells = [c for s in sizes for c in figures.get((s, m), ("-", "-"))]
        out.append(f"| `{m}` | " + " | ".join(cells) + " |")
    measured = (f"Measured on {facts['date']} at commit {commit.group(1)[:10]}{changes}, under "
                f"{facts['Wine']} on Linux, on a machine with {facts['machine']}: the real "
                "`PictureTransforms.dll` in the stand-in host that `pthost` is built on, each "
                f"method called by name, each figure the median of {calls.group(1)} calls"
                f"{'; ' + said if said else ''}.")
    out += [""] + textwrap.wrap(measured, 75, break_long_words=False, break_on_hyphens=False)
    return out + ["", GUIDE_END]


def guide(doc, guide_file, check_only):
    """Rewrites (or, check_only, compares) the guide's lines between the
    marks; returns the exit status."""
    try:
        with open(doc) as f:
            block = guide_block(f.read())
        with open(guide_file) as f:
            lines = f.read().split("\n")
    except OSError as e:
        raise InputError(str(e))
    except InputError as e:
        raise InputError(f"{doc}: {e}")
    if lines.count(GUIDE_BEGIN) != 1 or lines.count(GUIDE_END) != 1 or \
            lines.index(GUIDE_BEGIN) > lines.index(GUIDE_END):
        raise InputError(f"{guide_file}: not one pair of the speed table's marks in order")
    start, end = lines.index(GUIDE_BEGIN), lines.index(GUIDE_END) + 1
    if lines[start:end] == block:
        print(f"bench_report: {guide_file}: the speed table matches {doc}")
        return 0
    if check_only:
        now = lines[start:end]
        first = next((i for i, (a, b) in enumerate(zip(now, block)) if a != b),
                     min(len(now), len(block)))
        print(f"bench_report: {guide_file}:{start + first + 1}: the speed table differs from "
              f"{doc} (make it again with: python3 tools/bench_report.py guide)", file=sys.stderr)
        return 1
    with open(guide_file, "w") as f:
        f.write("\n".join(lines[:start] + block + lines[end:]))
    print(f"bench_report: wrote the speed table of {guide_file} from {doc}")
    return 0


def check(path):
    """A run of either benchmark: every figure there and finite.  Operations
    and methods are the ones the run holds; a goal's operation that it lacks
    is named, not refused (the report marks its goal not measured)."""
    data = load_json(path)
    if "methods" in data:
        methods = data["methods"] if isinstance(data["methods"], list) else []
        names = [m.get("name") for m in methods]
        bad = [m.get("name") for m in methods
               if not all(isinstance(v, (int, float)) and math.isfinite(v) and (v >= 0 or k == "rest")
                          for k, v in m.get("median", {"": -1}).items())]
        missing = [n for n in (METHOD_GOAL["num"], METHOD_GOAL["den"]) if n not in names]
        if not names or len(set(names)) != len(names) or missing or bad:
            raise InputError(f"{path}: methods {names}, missing {missing}, bad figures in {bad}")
        print(f"bench_report: {path}: {len(names)} methods")
        return
    context, times = read_gbench(path)
    sizes = by_pixels(k[2] for k in times)
    if context.get("pt_peer") in PEERS:
        check_peer(path, context["pt_peer"], times, sizes)
        return
    ops = operations_of([times])
    opencv_goals = {op for g in GOALS for op in g["ops"]
                    if any(a in ("opencv", "peer") for a, _ in g["alts"])}
    missing = [f"{op}/opencv/{size}" for size in sizes for op in ops
               if op in opencv_goals and (op, "opencv", size) not in times]
    missing += [f"{op}/ours/{size}" for size in sizes for op in ops if (op, "ours", size) not in times]
    missing += [f"floor/{size}" for size in sizes if ("floor", "floor", size) not in times]
    if not sizes or missing or not all(math.isfinite(t) and t > 0 for t in times.values()):
        raise InputError(f"{path}: missing or bad figures: {', '.join(missing) or 'all'}")
    absent = sorted({op for g in GOALS for op in g["ops"]} - set(ops))
    print(f"bench_report: {path}: {len(times)} figures of {len(ops)} operations at "
          f"{', '.join(sizes)}" + (f"; no figures for the goals' {', '.join(absent)}" if absent else ""))


def check_peer(path, peer, times, sizes):
    """A peer's own run (pillow_bench.py): its side alone, every operation at
    every size, every figure finite."""
    ops = list(dict.fromkeys(op for op, _, _ in times))
    missing = [f"{op}/{peer}/{size}" for size in sizes for op in ops
               if (op, peer, size) not in times]
    others = sorted({side for _, side, _ in times} - {peer})
    if not sizes or missing or others or not all(math.isfinite(t) and t > 0
                                                 for t in times.values()):
        raise InputError(f"{path}: missing or bad figures of {PEERS[peer]}: "
                         f"{', '.join(missing + others) or 'all'}")
    print(f"bench_report: {path}: {len(times)} figures of {PEERS[peer]} for {', '.join(ops)} "
          f"at {', '.join(sizes)}")


def parse_arguments(argv):
    """The command line; argparse exits with status 2 on one it cannot read."""
    parser = argparse.ArgumentParser(
        prog="bench_report.py",
        description="Writes docs/performance.md from scripts/bench.sh's figures, the guide's "
                    "speed table from docs/performance.md, or checks one benchmark run.")
    commands = parser.add_subparsers(dest="command", required=True, metavar="write|guide|check")
    write_command = commands.add_parser("write", help="write the report from a bench folder")
    write_command.add_argument("directory", metavar="DIR",
                               help="the folder scripts/bench.sh wrote (build/bench)")
    write_command.add_argument("--doc", default="docs/performance.md", metavar="FILE",
                               help="the report to write (default: %(default)s)")
    write_command.add_argument("--chart", default="docs/performance.png", metavar="FILE",
                               help="the chart to draw (default: %(default)s)")
    write_command.add_argument("--notes", default=NOTES_FILE, metavar="FILE",
                               help="the hand-written notes put at the end (default: %(default)s)")
    guide_command = commands.add_parser(
        "guide", help="write the guide's speed table from the report (--check: only compare)")
    guide_command.add_argument("--doc", default="docs/performance.md", metavar="FILE",
                               help="the report to read (default: %(default)s)")
    guide_command.add_argument("--guide", default="docs/guide.md", metavar="FILE",
                               help="the guide whose table to write (default: %(default)s)")
    guide_command.add_argument("--check", action="store_true",
                               help="write nothing; exit 1 when the table differs from the report")
    check_command = commands.add_parser(
        "check", help="check runs of ortho_bench or method_bench: every figure there and finite")
    check_command.add_argument("files", nargs="+", metavar="FILE.json")
    return parser.parse_args(argv)


def main(argv):
    args = parse_arguments(argv)
    try:
        if args.command == "check":
            for path in args.files:
                check(path)
        elif args.command == "guide":
            return guide(args.doc, args.guide, args.check)
        else:
            write(args.directory, args.doc, args.chart, args.notes)
    except InputError as e:
        print(f"bench_report: {e}", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
