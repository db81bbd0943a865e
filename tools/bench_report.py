#!/usr/bin/env python3
"""The benchmark report: reads what scripts/bench.sh measured and writes
docs/performance.md and the chart's data (and the chart, with gnuplot).

    bench_report.py write DIR [--doc docs/performance.md] [--chart docs/performance.png]
    bench_report.py check FILE.json...     (runs of ortho_bench or method_bench)

DIR holds (names as scripts/bench.sh writes them):
    main-R.json          ortho_bench, fast paths, Google Benchmark JSON, run R
    path-LABEL-R.json    ortho_bench by another path (reference, a level, release-first)
    before-R.json        optional: ortho_bench built from an earlier commit
    peak-MODE.txt        ortho_peak's line and "maxrss_kib N"
    methods-WxH.json     method_bench --json under Wine
    runinfo.txt          optional "key value" lines: commit (this one), wine (its
                         version), before (the earlier commit) and before_build
                         (how that commit's ortho_bench was built)

The goal table lives here and nowhere else.  Every ratio is taken within one
run (ours and the other side at the same size from the same process); the
report gives the median over the runs with the lowest and highest run beside
it.  A goal is met when the median meets it; where the spread crosses the
limit, the report says so.  Exit status 2 when an input cannot be read.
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

SIZES = ["1920x1080", "4096x4096"]
OPERATIONS = ["flipH", "flipV", "rot90", "rot180", "rot270", "rot30", "rot30px"]
NOTES_FILE = "docs/performance-notes.md"

# The goals.  Each is met when any of its alternatives is met; an
# alternative is (against, limit) with against "floor" or "opencv".
# "stretch" limits are reported beside the goal, never in its place.
GOALS = [
    # Speed, part 3.
    {"ops": ["rot30"], "sizes": SIZES, "alts": [("opencv", 0.7)], "stretch": ("opencv", 0.5),
     "what": "whole RotateDib call <= 0.7x OpenCV warpAffine (stretch 0.5x)"},
    {"ops": ["rot30px"], "sizes": SIZES, "alts": [("opencv", 0.5)], "stretch": ("opencv", 0.4),
     "what": "pixel work alone <= 0.5x OpenCV (stretch 0.4x)"},
    {"ops": ["rot90", "rot270"], "sizes": ["4096x4096"], "alts": [("floor", 1.5)],
     "what": "quarter turn <= 1.5x the floor"},
    {"ops": ["rot90", "rot270"], "sizes": ["1920x1080"], "alts": [("floor", 2.0)],
     "what": "quarter turn <= 2.0x the floor"},
    {"ops": ["flipH", "flipV", "rot180"], "sizes": SIZES, "alts": [("floor", 1.15)],
     "what": "mirror or half turn <= 1.15x the floor"},
    # The first speed goals, still held.
    {"ops": ["flipV"], "sizes": SIZES, "alts": [("floor", 1.1)],
     "what": "(earlier goal) vertical mirror within 1.1x of the floor"},
    {"ops": ["flipH", "rot180"], "sizes": SIZES, "alts": [("opencv", 0.7), ("floor", 1.2)],
     "what": "(earlier goal) <= 0.7x OpenCV or within 1.2x of the floor"},
    {"ops": ["rot90", "rot270"], "sizes": SIZES, "alts": [("opencv", 0.5), ("floor", 1.5)],
     "stretch": ("opencv", 0.35),
     "what": "(earlier goal) <= 0.5x OpenCV (stretch 0.35x) or within 1.5x of the floor"},
    {"ops": ["rot30", "rot30px"], "sizes": SIZES, "alts": [("opencv", 1.0)],
     "stretch": ("opencv", 0.6), "what": "(earlier goal) <= 1.0x OpenCV (stretch 0.6x)"},
]
# Stretch goal under Wine: whole vor_Rotate over whole vor_FlipH.
METHOD_GOAL = {"size": "1920x1080", "num": "vor_Rotate", "den": "vor_FlipH", "limit": 1.25}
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
    """One ortho_bench run: its context and {(op, side, size): seconds}.

    side is "ours", "opencv" or "floor".  Takes each benchmark's median
    aggregate, or its single run when there were no repetitions."""
    data = load_json(path)
    times = {}
    for b in data.get("benchmarks", []):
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
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b.get("time_unit", "ns")]
        times[key] = b["real_time"] * scale
    return data.get("context", {}), times


def pixels(size):
    w, h = size.split("x")
    return int(w) * int(h)


def numbered(directory, stem):
    """Files stem-1.json, stem-2.json, ... in run order."""
    found = glob.glob(os.path.join(directory, f"{stem}-*.json"))
    def run(path):
        m = re.search(r"-(\d+)\.json$", path)
        return int(m.group(1)) if m else 0
    return sorted((p for p in found if re.search(r"-\d+\.json$", p)), key=run)


class Runs:
    """Several runs of one path: per-run figures and their summaries."""

    def __init__(self, paths):
        self.runs = [read_gbench(p) for p in paths]
        self.context = self.runs[0][0] if self.runs else {}

    def __len__(self):
        return len(self.runs)

    def values(self, op, side, size):
        return [t[(op, side, size)] for _, t in self.runs if (op, side, size) in t]

    def ns(self, op, side, size):
        """Median ns per pixel over the runs, or None."""
        v = self.values(op, side, size)
        return statistics.median(v) / pixels(size) * 1e9 if v else None

    def ratios(self, op, against, size):
        """ours / against within each run that has both."""
        other = ("floor", "floor") if against == "floor" else (op, "opencv")
        out = []
        for _, t in self.runs:
            a, b = t.get((op, "ours", size)), t.get((other[0], other[1], size))
            if a is not None and b:
                out.append(a / b)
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


def judge(s, limit):
    """'yes', 'no' and whether the spread crosses the limit."""
    med, lo, hi = s
    return ("yes" if med <= limit else "**no**"), (lo <= limit < hi)


# ---------------------------------------------------------------------------
# Sections of the report.

def run(cmd):
    try:
        return subprocess.run(cmd, capture_output=True, text=True, timeout=20).stdout.strip()
    except (OSError, subprocess.SubprocessError):
        return ""


def machine_section(main, runinfo):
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
    lscpu = run(["lscpu"])
    caches = "; ".join(f"{k.strip()} {v.strip()}" for k, v in
                       (l.split(":", 1) for l in lscpu.splitlines() if ":" in l)
                       if re.match(r"\s*(L1d|L2|L3)", k))
    hyper = re.search(r"Hypervisor vendor:\s*(.+)", lscpu)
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
        f"- CPU: {cpu}{' (virtual machine, ' + hyper.group(1).strip() + ')' if hyper else ''}, "
        f"{os.cpu_count()} cores; {caches}",
        f"- instruction sets the fast paths use here: {used} (level "
        f"{main.context.get('pt_best_level', '?')}, chosen at run time)",
        f"- memory: {mem}",
        f"- {compiler[0]}; OpenCV {main.context.get('pt_opencv', '?')} "
        f"(`cv::setNumThreads(1)`); Google Benchmark {gbench}",
        f"- load average when the first run started: {main.context.get('load_avg', '?')}",
        "",
    ]


def results_section(main):
    out = ["## Results (ns per pixel, median over the runs)", "",
           "Ratios are taken within each run; the median over the runs is given "
           "with the lowest and highest run in brackets.", "",
           "| size | operation | ours | OpenCV | floor | ours / floor | ours / OpenCV |",
           "|---|---|---:|---:|---:|---:|---:|"]
    for size in SIZES:
        for op in OPERATIONS:
            out.append(f"| {size} | {op} | {fmt(main.ns(op, 'ours', size))} | "
                       f"{fmt(main.ns(op, 'opencv', size))} | {fmt(main.ns('floor', 'floor', size))} | "
                       f"{fmt_spread(spread(main.ratios(op, 'floor', size)))} | "
                       f"{fmt_spread(spread(main.ratios(op, 'opencv', size)))} |")
    return out + [""]


def goals_section(main, methods, peak):
    out = ["## Goals", "",
           "Met when the median over the runs meets the goal; \"spread crosses\" "
           "when the lowest and highest run lie on both sides of it.", "",
           "| goal | size | operation | ratio: median (lowest–highest) | met | note |",
           "|---|---|---|---:|---|---|"]
    verdicts = []
    for goal in GOALS:
        for size in goal["sizes"]:
            for op in goal["ops"]:
                cells, met, notes = [], False, []
                for against, limit in goal["alts"]:
                    s = spread(main.ratios(op, against, size))
                    if s is None:
                        continue
                    verdict, crosses = judge(s, limit)
                    met = met or verdict == "yes"
                    cells.append(f"{fmt_spread(s)} × {'floor' if against == 'floor' else 'OpenCV'}")
                    if crosses:
                        notes.append(f"spread crosses {limit}x")
                if not cells:
                    continue
                if "stretch" in goal:
                    against, limit = goal["stretch"]
                    s = spread(main.ratios(op, against, size))
                    if s:
                        notes.append("stretch met" if s[0] <= limit else "stretch not met")
                out.append(f"| {goal['what']} | {size} | {op} | {'; '.join(cells)} | "
                           f"{'yes' if met else '**no**'} | {', '.join(notes)} |")
                verdicts.append(met)
    m = method_ratio(methods)
    if m:
        med, lo, hi = m
        crosses = lo <= METHOD_GOAL["limit"] < hi
        out.append(f"| (stretch) whole vor_Rotate <= {METHOD_GOAL['limit']}x whole vor_FlipH, "
                   f"under Wine | {METHOD_GOAL['size']} | vor_Rotate | {fmt_spread(m)} × vor_FlipH | "
                   f"{'yes' if med <= METHOD_GOAL['limit'] else '**no**'} | "
                   f"one run; spread over its repetitions{', spread crosses' if crosses else ''} |")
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
    for size in SIZES:
        for op in OPERATIONS:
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
    "sse2": "held to SSE2 (the rotation's two-lane code; what an SSE2-only processor gets)",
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
            "| size | operation | path | ours | floor | ours / floor | ours / OpenCV |",
            "|---|---|---|---:|---:|---:|---:|"]
    for size in SIZES:
        for op in OPERATIONS:
            for label, runs in [(l, paths[l]) for l in labels] + [("best", main)]:
                ours = runs.ns(op, "ours", size)
                if ours is None:
                    continue
                out.append(f"| {size} | {op} | {label} | {fmt(ours)} | "
                           f"{fmt(runs.ns('floor', 'floor', size))} | "
                           f"{fmt_spread(spread(runs.ratios(op, 'floor', size)))} | "
                           f"{fmt_spread(spread(runs.ratios(op, 'opencv', size)))} |")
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


def peak_section(peak):
    if not peak:
        return []
    out = ["## Peak memory of one transform", "",
           "`/usr/bin/time -f %M build/release/bench/ortho_peak MODE 4096 4096`: the program "
           "makes a 4096 x 4096 source block, writes every byte, runs one transform and "
           "exits; `none` only makes the source.  rot30 is `RotateDib`, which releases "
           "the source itself.", "",
           "| mode | maximum resident set (KiB) | above `none` (KiB) | destination block (KiB) "
           "| blocks the transform allocated |", "|---|---:|---:|---:|---:|"]
    order = ["none", "flipH", "flipV", "rot90", "rot180", "rot270", "rot30"]
    for mode in [m for m in order if m in peak["rows"]]:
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
    out = ["## Whole method calls under Wine", "",
           f"`build/win32/bench/method_bench.exe --json FILE W H {any_data['calls']}` under "
           f"{runinfo.get('wine', 'Wine')}: the real `PictureTransforms.dll` (mingw-w64 i686, "
           "SSE2 doubles) in the substitute host, each method called by name with its argument "
           "words; `vor_Rotate` turns by 30 degrees about the middle into a picture of the same "
           f"size.  Each figure is the median of {any_data['calls']} calls (ms per call); the "
           "split is the same steps linked into the benchmark and timed one by one "
           "(bench/method_bench.cpp says how).", "",
           "| size | method | whole call | round trip | transform | rest | round trip / whole | "
           "transform (ns per pixel) |", "|---|---|---:|---:|---:|---:|---:|---:|"]
    for size in [s for s in SIZES if s in methods]:
        for m in methods[size]["methods"]:
            d = m["median"]
            out.append(f"| {size} | {m['name']} | {d['seconds'] * 1e3:.1f} | {d['gdi'] * 1e3:.1f} | "
                       f"{d['transform'] * 1e3:.1f} | {d['rest'] * 1e3:.1f} | "
                       f"{100 * d['gdi'] / d['seconds']:.0f}% | "
                       f"{d['transform'] / pixels(size) * 1e9:.2f} |")
    out += ["", "The round trip by its parts (ms per call):", "",
            "| size | method | to DIB | host draws | surface | copy | read-back | rest of to DIB | "
            "to picture |", "|---|---|---:|---:|---:|---:|---:|---:|---:|"]
    for size in [s for s in SIZES if s in methods]:
        for m in methods[size]["methods"]:
            d = m["median"]
            other = d["to_dib"] - d["draw"] - d["surface"] - d["copy"] - d["readback"]
            out.append(f"| {size} | {m['name']} | {d['to_dib'] * 1e3:.1f} | {d['draw'] * 1e3:.1f} | "
                       f"{d['surface'] * 1e3:.1f} | {d['copy'] * 1e3:.1f} | "
                       f"{d['readback'] * 1e3:.1f} | {other * 1e3:.1f} | {d['to_picture'] * 1e3:.1f} |")
    return out + [""]


def write_chart(main, directory, chart, runs):
    data = os.path.join(directory, "chart.dat")
    with open(data, "w") as f:
        f.write("# operation, then ours opencv floor (ns per pixel) at " + " and ".join(SIZES) + "\n")
        for op in OPERATIONS:
            cells = []
            for size in SIZES:
                for side, o in (("ours", op), ("opencv", op), ("floor", "floor")):
                    v = main.ns(o, side, size)
                    cells.append("-" if v is None else f"{v:.6g}")
            f.write(" ".join([op] + cells) + "\n")
    if not shutil.which("gnuplot"):
        return data, False
    plots = []
    for i, size in enumerate(SIZES):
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
set multiplot layout 1,2 title "PictureTransforms (single thread): ours, OpenCV and the copy limit"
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


def write(directory, doc, chart):
    main = Runs(numbered(directory, "main"))
    if not len(main):
        raise InputError(f"{directory}: no main-R.json runs")
    labels = sorted({re.match(r"path-(.+)-\d+\.json$", os.path.basename(p)).group(1)
                     for p in glob.glob(os.path.join(directory, "path-*-*.json"))})
    paths = {l: Runs(numbered(directory, f"path-{l}")) for l in labels}
    before = Runs(numbered(directory, "before"))
    methods = {}
    for path in glob.glob(os.path.join(directory, "methods-*.json")):
        d = load_json(path)
        methods[f"{d['width']}x{d['height']}"] = d
    peak = read_peak(directory)
    runinfo = read_runinfo(directory)

    data, charted = write_chart(main, directory, chart, len(main))
    lines = ["# Performance", "",
             f"Written by `tools/bench_report.py` from the runs of `bash scripts/bench.sh "
             f"{len(main)}` at commit {runinfo.get('commit', '?')} on "
             f"{main.context.get('date', '?')[:10]}: {len(main)} runs of "
             "`build/release/bench/ortho_bench`, each the median of 5 repetitions interleaved "
             "at random.  Chart: [performance.png](performance.png) "
             f"(data: `{os.path.relpath(data)}`{'' if charted else ', not drawn: no gnuplot'}).  "
             f"What no run measures is in the hand-written notes at the end ({NOTES_FILE}).", ""]
    lines += machine_section(main, runinfo)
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
              "and written by one untimed call before the timed ones.  "
              "Pictures are random pixels.",
              ""]
    lines += goals_section(main, methods, peak)
    lines += results_section(main)
    lines += before_section(before, main, runinfo)
    lines += paths_section(paths, main)
    lines += peak_section(peak)
    lines += methods_section(methods, runinfo)
    if os.path.exists(NOTES_FILE):
        with open(NOTES_FILE) as f:
            notes = f.read().strip().splitlines()
        if notes and notes[0].startswith("# "):
            notes = notes[1:]
        lines += [f"## Notes (hand-written, from {NOTES_FILE})", ""] + notes + [""]
    with open(doc, "w") as f:
        f.write("\n".join(lines).rstrip() + "\n")
    print(f"bench_report: wrote {doc}" + (f" and {chart}" if charted else ""))


def check(path):
    """A run of either benchmark: every figure there and finite."""
    data = load_json(path)
    if "methods" in data:
        names = [m["name"] for m in data["methods"]]
        bad = [m["name"] for m in data["methods"]
               if not all(math.isfinite(v) and v >= 0 or k == "rest" for k, v in m["median"].items())]
        if names != ["vor_FlipH", "vor_Rotate90", "vor_Rotate"] or bad:
            raise InputError(f"{path}: methods {names}, bad figures in {bad}")
        print(f"bench_report: {path}: {len(names)} methods")
        return
    context, times = read_gbench(path)
    sizes = {k[2] for k in times}
    missing = [f"{op}/{side}/{size}" for size in sizes for op in OPERATIONS
               for side in ("ours", "opencv") if (op, side, size) not in times]
    missing += [f"floor/{size}" for size in sizes if ("floor", "floor", size) not in times]
    if not sizes or missing or not all(math.isfinite(t) and t > 0 for t in times.values()):
        raise InputError(f"{path}: missing or bad figures: {', '.join(missing) or 'all'}")
    print(f"bench_report: {path}: {len(times)} figures at {', '.join(sorted(sizes))}")


def parse_arguments(argv):
    """The command line; argparse exits with status 2 on one it cannot read."""
    parser = argparse.ArgumentParser(
        prog="bench_report.py",
        description="Writes docs/performance.md from scripts/bench.sh's figures, or checks "
                    "one benchmark run.")
    commands = parser.add_subparsers(dest="command", required=True, metavar="write|check")
    write_command = commands.add_parser("write", help="write the report from a bench folder")
    write_command.add_argument("directory", metavar="DIR",
                               help="the folder scripts/bench.sh wrote (build/bench)")
    write_command.add_argument("--doc", default="docs/performance.md", metavar="FILE",
                               help="the report to write (default: %(default)s)")
    write_command.add_argument("--chart", default="docs/performance.png", metavar="FILE",
                               help="the chart to draw (default: %(default)s)")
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
        else:
            write(args.directory, args.doc, args.chart)
    except InputError as e:
        print(f"bench_report: {e}", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
