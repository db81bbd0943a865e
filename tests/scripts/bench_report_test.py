#!/usr/bin/env python3
"""The benchmark report (tools/bench_report.py) on small folders of made-up
figures: operations and methods come from the runs, a goal whose figures
are missing says so, the transpose goals judge their limits, the
resampling kinds' goals judge theirs against Pillow's and OpenCV's runs at
each level, the guide's speed table follows docs/performance.md, and bad
input gets a one-line reason.  No benchmark runs; nothing is timed.

    bench_report_test.py            (from the repository's top folder or any other)
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TOOL = os.path.join(ROOT, "tools", "bench_report.py")
sys.path.insert(0, os.path.dirname(TOOL))
sys.dont_write_bytecode = True  # no __pycache__ left in tools/
import bench_report  # noqa: E402

BIG = "4096x4096"
SMALL = "1920x1080"


def gbench_json(times, order=None, context=None):
    """Google Benchmark's JSON for one run: times maps "op/side/WxH" (or
    "floor/WxH") to a time, given in seconds so that ratios such as
    150 / 100 come out exact.  family_index follows order (default:
    times's own), while the list itself runs backwards, as interleaved runs
    list their benchmarks in no fixed order."""
    names = order or list(times)
    benchmarks = [{"name": f"{n}/real_time_median", "run_name": f"{n}/real_time",
                   "family_index": names.index(n), "run_type": "aggregate",
                   "aggregate_name": "median", "repetitions": 5, "real_time": times[n],
                   "time_unit": "s"} for n in names]
    return {"context": context or {"date": "2026-12-25T10:00:00+00:00", "pt_best_level": "avx2",
                                   "pt_opencv": "4.6.0"}, "benchmarks": benchmarks[::-1]}


PILLOW_CONTEXT = {"date": "2026-12-25T10:01:00+00:00", "pt_peer": "pillow", "pt_pillow": "9.4.0"}


def pillow_json(times):
    """pillow_bench.py's JSON: times maps "op/pillow/WxH" to seconds."""
    return gbench_json(times, context=PILLOW_CONTEXT)


def method_json(width, height, methods, calls=7):
    """method_bench --json: methods maps a name to (whole ms, transform ms)
    or (whole ms, transform ms, rest ms)."""
    out = []
    for name, (whole, transform, *rest) in methods.items():
        s, t, r = whole / 1e3, transform / 1e3, (rest[0] if rest else 0.0) / 1e3
        parts = {"seconds": s, "gdi": s - t - r, "transform": t, "to_dib": (s - t - r) / 2,
                 "draw": 0.001, "surface": 0.002, "copy": 0.001, "readback": 0.001,
                 "to_picture": (s - t - r) / 2, "rest": r}
        out.append({"name": name, "median": parts, "whole": [s] * calls})
    return {"width": width, "height": height, "calls": calls, "methods": out}


# One 4096 x 4096 run: the floor at 100 and each operation's ours and
# OpenCV figures.
def lossless_run(ops):
    times = {f"floor/{BIG}": 100.0}
    for op, (ours, opencv) in ops.items():
        times[f"{op}/ours/{BIG}"] = ours
        times[f"{op}/opencv/{BIG}"] = opencv
    return times


METHODS_SMALL = {"vor_FlipH": (56.3, 6.0), "vor_Rotate90": (57.6, 7.9), "vor_Rotate": (61.3, 12.4)}
METHODS_BIG = {"vor_FlipH": (412.4, 43.7), "vor_Rotate90": (431.0, 52.0),
               "vor_Rotate": (471.4, 97.2)}
RUNINFO = ("commit 0123456789abcdef0123456789abcdef01234567\ntree clean\n"
           "command bash scripts/bench.sh 1\nwine wine-8.0 (Debian 8.0~repack-4)\n")
GUIDE = "# Guide\n\n## Speed\n\n{begin}\nold lines\n{end}\n\nHand-written words.\n\n## Next\n"


class Folder:
    """A bench folder in a temporary directory, with a guide beside it."""

    def __init__(self, runs, methods=None, runinfo=RUNINFO, pillow=(), paths=None):
        """pillow: Pillow's runs in order; paths: {label: runs}."""
        self.dir = tempfile.mkdtemp(prefix="bench_report_test.")
        for r, ms in enumerate(runs, 1):
            self.put(f"main-{r}.json", json.dumps(gbench_json(ms)))
        for r, ms in enumerate(pillow, 1):
            self.put(f"pillow-{r}.json", json.dumps(pillow_json(ms)))
        for label, path_runs in (paths or {}).items():
            for r, ms in enumerate(path_runs, 1):
                self.put(f"path-{label}-{r}.json", json.dumps(gbench_json(ms)))
        for size, figures in (methods or {}).items():
            w, h = size.split("x")
            self.put(f"methods-{size}.json", json.dumps(method_json(int(w), int(h), figures)))
        self.put("runinfo.txt", runinfo)
        self.doc = self.path("performance.md")
        self.guide = self.path("guide.md")
        self.put("guide.md", GUIDE.format(begin=bench_report.GUIDE_BEGIN, end=bench_report.GUIDE_END))

    def path(self, name):
        return os.path.join(self.dir, name)

    def put(self, name, text):
        with open(self.path(name), "w") as f:
            f.write(text)

    def read(self, name):
        with open(self.path(name)) as f:
            return f.read()

    def tool(self, *args):
        """bench_report.py run as a program: (status, stdout, stderr)."""
        done = subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True,
                              cwd=self.dir, timeout=60)
        return done.returncode, done.stdout, done.stderr

    def write(self):
        status, out, err = self.tool("write", self.dir, "--doc", self.doc, "--chart",
                                     self.path("chart.png"), "--notes", self.path("no-notes.md"))
        if status != 0:
            raise AssertionError(f"write gave {status}: {err}")
        return self.read("performance.md"), err

    def close(self):
        shutil.rmtree(self.dir)


def table_rows(report, heading):
    """The rows of the tables of one section of a written report, headers
    left out."""
    lines = bench_report.section_lines(report, heading)
    return [l for i, l in enumerate(lines) if l.startswith("| ")
            and not (i + 1 < len(lines) and lines[i + 1].startswith("|---"))]


class OperationsFromTheRuns(unittest.TestCase):
    def test_new_rows_appear_in_the_benchmark_order(self):
        run = lossless_run({"flipH": (101, 120), "transpose": (110, 130), "rot90": (115, 200)})
        folder = Folder([run])
        self.addCleanup(folder.close)
        report, _ = folder.write()
        ops = [r.split(" | ")[1] for r in table_rows(report, "## Results (ns per pixel, "
                                                               "median over the runs)")]
        self.assertEqual(ops, ["flipH", "transpose", "rot90"])

    def test_methods_and_sizes_as_the_runs_hold_them(self):
        extra = dict(METHODS_BIG, vor_Transpose=(420.0, 50.0))
        folder = Folder([lossless_run({"flipH": (101, 120)})],
                        methods={BIG: extra, SMALL: METHODS_SMALL})
        self.addCleanup(folder.close)
        report, _ = folder.write()
        rows = table_rows(report, "## Whole method calls under Wine")
        self.assertIn(f"| {BIG} | vor_Transpose | 420.0 |", "\n".join(rows))
        sizes = [r.split(" | ")[0].strip("| ") for r in rows if "vor_FlipH" in r]
        self.assertEqual(sizes, [SMALL, BIG, SMALL, BIG])


class BeforeAndAfterUnderWine(unittest.TestCase):
    def test_the_earlier_dll_beside_this_one(self):
        folder = Folder([lossless_run({"flipH": (101, 120)})], methods={BIG: METHODS_BIG})
        self.addCleanup(folder.close)
        # The earlier DLL's vor_Rotate took 20 ms beyond the linked steps'
        # 80: its transform a quarter longer than this commit's, which took
        # nothing beyond them.
        before = dict(METHODS_BIG, vor_Rotate=(500.0, 80.0, 20.0), vor_QTRotate=(600.0, 0.0))
        folder.put(f"methods-before-{BIG}.json", json.dumps(method_json(4096, 4096, before)))
        folder.put(f"methods-before-{SMALL}.json",
                   json.dumps(method_json(1920, 1080, {"vor_FlipH": (60.0, 6.0)})))
        report, _ = folder.write()
        rows = table_rows(report, "## Before and after under Wine (ms per call)")
        self.assertEqual(rows, [f"| {SMALL} | vor_FlipH | 60.0 | - | 0.0 | - | - | - |",
                                f"| {BIG} | vor_FlipH | 412.4 | 412.4 | 0.0 | 0.0 | 43.7 | +0% |",
                                f"| {BIG} | vor_Rotate90 | 431.0 | 431.0 | 0.0 | 0.0 | 52.0 | +0% |",
                                f"| {BIG} | vor_Rotate | 500.0 | 471.4 | 20.0 | 0.0 | 97.2 | -20% |",
                                f"| {BIG} | vor_QTRotate | 600.0 | - | 0.0 | - | - | - |"])
        # The earlier DLL's figures are not this one's.
        now = table_rows(report, "## Whole method calls under Wine")
        self.assertFalse([r for r in now if SMALL in r or "vor_QTRotate" in r], now)


class Goals(unittest.TestCase):
    # (what the run holds for transpose and transverse at 4096 x 4096: ours
    # and OpenCV beside a floor of 100; the verdicts of their floor and
    # OpenCV goals)
    CASES = [
        ("both met", (140, 150), "yes", "yes"),
        ("floor limit 1.5x is inclusive", (150, 160), "yes", "yes"),
        ("over the floor limit", (151, 160), "**no**", "yes"),
        ("level with OpenCV is not ahead", (120, 120), "yes", "**no**"),
        ("behind OpenCV", (120, 110), "yes", "**no**"),
    ]

    def test_transpose_goals(self):
        for name, figures, floor_verdict, opencv_verdict in self.CASES:
            with self.subTest(name):
                folder = Folder([lossless_run({"transpose": figures, "transverse": figures})])
                self.addCleanup(folder.close)
                report, _ = folder.write()
                goals = table_rows(report, "## Goals")
                for op in ("transpose", "transverse"):
                    floor_row = [g for g in goals if f"| {BIG} | {op} |" in g and "floor" in g]
                    opencv_row = [g for g in goals if f"| {BIG} | {op} |" in g and "OpenCV peer" in g]
                    self.assertEqual(len(floor_row), 1, goals)
                    self.assertEqual(floor_row[0].split(" | ")[4], floor_verdict, floor_row[0])
                    self.assertEqual(opencv_row[0].split(" | ")[4], opencv_verdict, opencv_row[0])

    def test_goal_rows_without_figures_say_so(self):
        # transverse has ours and no OpenCV peer; transpose has nothing.
        run = lossless_run({"flipH": (101, 120)})
        run[f"transverse/ours/{BIG}"] = 120.0
        folder = Folder([run])
        self.addCleanup(folder.close)
        report, err = folder.write()
        goals = "\n".join(table_rows(report, "## Goals"))
        self.assertIn(f"| {BIG} | transpose | - | **not measured** | no figures: "
                      f"transpose/ours/{BIG} |", goals)
        self.assertIn(f"| {BIG} | transverse | - | **not measured** | no figures: "
                      f"transverse/opencv/{BIG} |", goals)
        self.assertIn(f"transverse at {BIG}", err)
        self.assertIn("| vor_Rotate | - | **not measured** |", goals)


def goal_row(report, size, label):
    """(ratio cell, verdict, note) of the one goal row for label at size."""
    rows = [g for g in table_rows(report, "## Goals") if f"| {size} | {label} |" in g]
    if len(rows) != 1:
        raise AssertionError(f"{len(rows)} goal rows for {label} at {size}")
    cells = rows[0].split(" | ")
    return cells[3], cells[4], cells[5].rstrip(" |")


def kinds_run(size, figures):
    """One run's times at size: figures maps "op/side" to a time."""
    return dict({f"floor/{size}": 1.0}, **{f"{k}/{size}": v for k, v in figures.items()})


class ResamplingGoals(unittest.TestCase):
    def report(self, main, pillow=(), paths=None):
        folder = Folder(main, pillow=pillow, paths=paths)
        self.addCleanup(folder.close)
        return folder.write()[0]

    # (case, ours, OpenCV, Pillow or None for no Pillow run; the ratio
    # cell, the verdict and words of the note)
    NEAREST = [
        ("Pillow faster and ahead of ours", 100, 150, 90, "1.11 × the faster peer", "**no**",
         "faster peer: Pillow"),
        ("level with the faster peer is met", 100, 150, 100, "1.00 × the faster peer", "yes",
         "faster peer: Pillow"),
        ("OpenCV faster and ahead of ours", 100, 99, 200, "1.01 × the faster peer", "**no**",
         "faster peer: OpenCV"),
        ("ahead of both", 100, 125, 200, "0.80 × the faster peer", "yes", "faster peer: OpenCV"),
        ("no Pillow run", 100, 150, None, "-", "**not measured**",
         f"no figures: near30px/pillow/{BIG}"),
    ]

    def test_nearest_against_the_faster_peer(self):
        for name, ours, opencv, pillow, cell, verdict, note in self.NEAREST:
            with self.subTest(name):
                main = kinds_run(BIG, {"near30px/ours": ours, "near30px/opencv": opencv})
                peer = [{f"near30px/pillow/{BIG}": pillow}] if pillow else []
                self.assertEqual(goal_row(self.report([main], peer), BIG, "near30px"),
                                 (cell, verdict, note))

    def test_bicubic_against_opencv_alone(self):
        # (case, ours, OpenCV, Pillow, verdict): a faster Pillow changes nothing.
        cases = [("level with OpenCV is met", 100, 100, 50, "yes"),
                 ("behind OpenCV", 101, 100, 500, "**no**")]
        for name, ours, opencv, pillow, verdict in cases:
            with self.subTest(name):
                main = kinds_run(SMALL, {"cubic30px/ours": ours, "cubic30px/opencv": opencv})
                report = self.report([main], [{f"cubic30px/pillow/{SMALL}": pillow}])
                self.assertEqual(goal_row(report, SMALL, "cubic30px")[1], verdict)

    def test_the_search_against_its_own_kinds_rotation(self):
        # Each kind's rotation takes another time, so a search judged
        # against the wrong one gets the other verdict.
        rotations = {"near30px/ours": 100, "rot30px/ours": 1000, "cubic30px/ours": 2000}
        cases = [("nearest at 5% is met", "straighten30nearest", 5, "5% of near30px", "yes"),
                 ("nearest over 5%", "straighten30nearest", 6, "6% of near30px", "**no**"),
                 ("bilinear over 5%", "straighten30bilinear", 51, "5.1% of rot30px", "**no**"),
                 ("bicubic at 5% is met", "straighten30bicubic", 100, "5% of cubic30px", "yes")]
        for name, search, time, cell, verdict in cases:
            with self.subTest(name):
                main = kinds_run(SMALL, dict(rotations, **{f"{search}/ours": time}))
                self.assertEqual(goal_row(self.report([main]), SMALL, search)[:2], (cell, verdict))

    def test_judged_at_sse2_from_its_own_runs(self):
        # The best level meets the goal and SSE2 does not; Pillow's run
        # counts for both.
        main = kinds_run(BIG, {"near30px/ours": 100, "near30px/opencv": 200})
        sse2 = kinds_run(BIG, {"near30px/ours": 250, "near30px/opencv": 200})
        peer = [{f"near30px/pillow/{BIG}": 300}]
        report = self.report([main], peer, paths={"sse2": [sse2]})
        self.assertEqual(goal_row(report, BIG, "near30px")[:2], ("0.50 × the faster peer", "yes"))
        self.assertEqual(goal_row(report, BIG, "near30px at sse2")[:2],
                         ("1.25 × the faster peer", "**no**"))
        without = self.report([main], peer)
        self.assertEqual(goal_row(without, BIG, "near30px at sse2")[1:],
                         ("**not measured**", "no figures: no sse2 runs"))

    def test_pillow_runs_paired_with_the_main_run_of_their_number(self):
        # Each run slower than the last on both sides: paired by number
        # every ratio is 1, paired any other way they spread.
        times = (100, 200, 300, 400)
        runs = [kinds_run(BIG, {"near30px/ours": t, "near30px/opencv": 10 * t}) for t in times]
        peer = [{f"near30px/pillow/{BIG}": t} for t in times]
        report = self.report(runs, peer)
        self.assertEqual(goal_row(report, BIG, "near30px")[0], "1.00 × the faster peer")
        result = [r for r in table_rows(report, "## Results (ns per pixel, median over the runs)")
                  if f"| {BIG} | near30px |" in r]
        self.assertEqual(result[0].split(" | ")[8].rstrip(" |"), "1.00", result)


class GuideTable(unittest.TestCase):
    def setUp(self):
        self.folder = Folder([lossless_run({"flipH": (101, 120)})],
                             methods={SMALL: METHODS_SMALL, BIG: METHODS_BIG})
        self.addCleanup(self.folder.close)
        self.folder.write()

    def guide(self, *extra):
        return self.folder.tool("guide", "--doc", self.folder.doc, "--guide", self.folder.guide,
                                *extra)

    def test_written_between_the_marks_from_the_report(self):
        self.assertEqual(self.guide()[0], 0)
        guide = self.folder.read("guide.md")
        self.assertTrue(guide.startswith("# Guide\n\n## Speed\n\n" + bench_report.GUIDE_BEGIN))
        self.assertTrue(guide.endswith(bench_report.GUIDE_END + "\n\nHand-written words.\n\n"
                                       "## Next\n"), guide)
        self.assertNotIn("old lines", guide)
        for line in ["| `vor_FlipH` | 56 | 6 | 412 | 44 |",
                     "| `vor_Rotate` | 61 | 12 | 471 | 97 |"]:
            self.assertIn(line, guide)
        said = " ".join(guide.split())
        for words in ["Measured on 2026-12-25 at commit 0123456789, under wine-8.0",
                      "the median of 7 calls"]:
            self.assertIn(words, said)
        self.assertEqual(self.guide("--check")[0], 0)

    # Each case changes the report after the guide was written from it;
    # the check must then fail with one line naming the guide.
    CHANGES = [
        ("a figure", "| 56.3 |", "| 58.3 |"),
        ("the commit", "`0123456789abcdef", "`fedcba9876543210"),
        ("Wine's version", "- Wine: wine-8.0", "- Wine: wine-9.0"),
        ("a new method", f"| {BIG} | vor_Rotate |", f"| {BIG} | vor_Transpose | 1 | 1 | 1 | 1 | 1 | 1 |\n"
                                                    f"| {BIG} | vor_Rotate |"),
    ]

    def test_check_fails_when_the_report_changes(self):
        self.assertEqual(self.guide()[0], 0)
        original = self.folder.read("performance.md")
        for name, old, new in self.CHANGES:
            with self.subTest(name):
                self.assertIn(old, original)
                self.folder.put("performance.md", original.replace(old, new, 1))
                status, _, err = self.guide("--check")
                self.assertEqual(status, 1, err)
                self.assertEqual(len(err.strip().splitlines()), 1, err)
                self.assertIn("guide.md:", err)

    def test_check_fails_when_the_table_is_edited_by_hand(self):
        self.assertEqual(self.guide()[0], 0)
        self.folder.put("guide.md", self.folder.read("guide.md").replace("| 412 |", "| 400 |"))
        self.assertEqual(self.guide("--check")[0], 1)

    def test_unchanged_while_checking(self):
        before = self.folder.read("guide.md")
        self.assertEqual(self.guide("--check")[0], 1)
        self.assertEqual(self.folder.read("guide.md"), before)

    def test_the_calls_with_arguments_said_where_measured(self):
        # (methods measured, words the guide must hold, words it must not)
        turn = "`vor_Rotate` turns by 30 degrees about the middle"
        fit = "`vor_RotateFit` by 30 degrees on white"
        cases = [
            ({"vor_FlipH": (56.3, 6.0)}, [], [turn, fit]),
            (dict(METHODS_SMALL), [turn], [fit]),
            (dict(METHODS_SMALL, vor_RotateFit=(80.0, 20.0)), [turn, fit], []),
        ]
        for methods, said, unsaid in cases:
            with self.subTest(sorted(methods)):
                folder = Folder([lossless_run({"flipH": (101, 120)})], methods={SMALL: methods})
                self.addCleanup(folder.close)
                report, _ = folder.write()
                folder.tool("guide", "--doc", folder.doc, "--guide", folder.guide)
                for text in (" ".join(folder.read("guide.md").split()),
                             "\n".join(bench_report.section_lines(
                                 report, "## Whole method calls under Wine"))):
                    for words in said:
                        self.assertIn(words, text)
                    for words in unsaid:
                        self.assertNotIn(words, text)

    def test_a_tree_with_changes_is_named(self):
        folder = Folder([lossless_run({"flipH": (101, 120)})], methods={SMALL: METHODS_SMALL},
                        runinfo=RUNINFO.replace("tree clean", "tree with changes"))
        self.addCleanup(folder.close)
        folder.write()
        self.assertEqual(folder.tool("guide", "--doc", folder.doc, "--guide", folder.guide)[0], 0)
        self.assertIn("(with changes not yet committed)", " ".join(folder.read("guide.md").split()))


class BadInput(unittest.TestCase):
    """Each case: a status of 2 (or 1 for check) and one line of reason."""

    def setUp(self):
        self.folder = Folder([lossless_run({"flipH": (101, 120)})], methods={SMALL: METHODS_SMALL})
        self.addCleanup(self.folder.close)

    def one_line(self, args, status):
        got, out, err = self.folder.tool(*args)
        self.assertEqual(got, status, err)
        self.assertEqual(len(err.strip().splitlines()), 1, err)
        self.assertTrue(err.startswith("bench_report: "), err)

    def test_reports_and_guides_that_cannot_be_read(self):
        self.folder.write()
        report = self.folder.read("performance.md")
        f = self.folder
        cases = [
            ("no marks in the guide", "guide.md", "# Guide\n"),
            ("the marks twice", "guide.md", f"{bench_report.GUIDE_BEGIN}\n{bench_report.GUIDE_END}\n" * 2),
            ("the marks swapped", "guide.md", f"{bench_report.GUIDE_END}\n{bench_report.GUIDE_BEGIN}\n"),
            ("no run section", "performance.md", report.replace(bench_report.RUN_SECTION, "## Run")),
            ("a fact of the run left out", "performance.md",
             "\n".join(l for l in report.split("\n") if not l.startswith("- Wine: "))),
            ("no method table", "performance.md", report.replace("| size | method |", "| x | y |")),
            ("a figure that is not one", "performance.md", report.replace("| 56.3 |", "| fast |")),
        ]
        for name, file, text in cases:
            with self.subTest(name):
                saved = f.read(file)
                f.put(file, text)
                self.one_line(["guide", "--doc", f.doc, "--guide", f.guide, "--check"], 2)
                f.put(file, saved)

    def test_runs_that_cannot_be_read(self):
        f = self.folder
        good = gbench_json(lossless_run({"flipH": (101, 120)}))
        bad_size = json.loads(json.dumps(good))
        bad_size["benchmarks"][0]["run_name"] = "flipH/ours/big/real_time"
        no_time = json.loads(json.dumps(good))
        del no_time["benchmarks"][0]["real_time"]
        cases = [("not JSON", "{"), ("a list", "[]"), ("a bad size", json.dumps(bad_size)),
                 ("no time", json.dumps(no_time))]
        for name, text in cases:
            with self.subTest(name):
                f.put("main-1.json", text)
                self.one_line(["write", f.dir, "--doc", f.doc, "--chart", f.path("c.png")], 2)
                self.one_line(["check", f.path("main-1.json")], 2)

    def test_method_runs_for_check(self):
        # (methods, accepted): new methods are taken; the goal's two must be there.
        cases = [
            (dict(METHODS_SMALL, vor_Transpose=(50.0, 5.0), vor_RotateFit=(70.0, 20.0)), True),
            ({"vor_FlipH": (56.3, 6.0), "vor_Rotate90": (57.6, 7.9)}, False),
            ({}, False),
        ]
        for methods, accepted in cases:
            with self.subTest(sorted(methods)):
                self.folder.put("m.json", json.dumps(method_json(64, 48, methods, 1)))
                status, _, err = self.folder.tool("check", self.folder.path("m.json"))
                self.assertEqual(status, 0 if accepted else 2, err)

    def test_pillow_runs_for_check(self):
        # (case, times, accepted): every operation at every size, Pillow's side alone.
        whole = {f"{op}/pillow/{size}": 0.5 for op in ("near30px", "cubic30px")
                 for size in (SMALL, BIG)}
        gap = dict(whole)
        del gap[f"cubic30px/pillow/{BIG}"]
        ours = dict(whole, **{f"near30px/ours/{BIG}": 0.5})
        zero = dict(whole, **{f"near30px/pillow/{BIG}": 0.0})
        for name, times, accepted in [("whole", whole, True), ("a size without an operation",
                                                                 gap, False),
                                      ("a figure of ours", ours, False), ("a zero", zero, False)]:
            with self.subTest(name):
                self.folder.put("p.json", json.dumps(pillow_json(times)))
                status, _, err = self.folder.tool("check", self.folder.path("p.json"))
                self.assertEqual(status, 0 if accepted else 2, err)

    def test_ortho_runs_for_check(self):
        # A new operation is taken with ours alone; one with a goal against
        # OpenCV needs its OpenCV figure.
        ok = lossless_run({"flipH": (101, 120)})
        ok[f"mirrorish/ours/{BIG}"] = 100.0
        no_peer = lossless_run({"flipH": (101, 120)})
        no_peer[f"transpose/ours/{BIG}"] = 100.0
        for times, accepted in [(ok, True), (no_peer, False)]:
            with self.subTest(sorted(times)):
                self.folder.put("o.json", json.dumps(gbench_json(times)))
                status, out, err = self.folder.tool("check", self.folder.path("o.json"))
                self.assertEqual(status, 0 if accepted else 2, err)


if __name__ == "__main__":
    unittest.main()
