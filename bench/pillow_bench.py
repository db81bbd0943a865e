#!/usr/bin/python3
"""Times Pillow's Image.rotate on the pictures ortho_bench times, as the
peer of the rotation's three resampling kinds: nearest (near30px), bilinear
(rot30px) and bicubic (cubic30px) beside Image.NEAREST, BILINEAR and
BICUBIC.  Each call is the whole Python call: 30 degrees clockwise about
the middle, the same size, a white background, into a new image, on one
thread (Pillow's rotation has no threads of its own).

    pillow_bench.py --out FILE.json [--min-time S] [--repetitions N] PICTURE...

Each PICTURE is W:H:FILE, FILE written by `ortho_bench --write-picture W H
FILE` (the same bytes as ortho_bench's picture of that size).  Each
repetition calls rotate until min-time seconds have passed and takes the
time a call; the repetitions of every benchmark are interleaved, and the
figure is their median.  FILE.json is Google Benchmark's JSON as far as
tools/bench_report.py reads it: benchmarks named OP/pillow/WxH with their
median aggregate, and the context's pt_peer "pillow" and pt_pillow, its
version.  Needs Debian's /usr/bin/python3 with python3-pil.
"""
import argparse
import datetime
import json
import os
import statistics
import sys
import time

from PIL import Image

ANGLE = 30.0  # degrees, clockwise as the user sees it
BACKGROUND = (255, 255, 255)
# ortho_bench's rotation rows and Pillow's filter for each.
FILTERS = getattr(Image, "Resampling", Image)  # Image.Resampling from Pillow 9.1
ROWS = [("rot30px", FILTERS.BILINEAR), ("near30px", FILTERS.NEAREST),
        ("cubic30px", FILTERS.BICUBIC)]


def read_picture(given):
    """W:H:FILE -> (size name, Image)."""
    try:
        w, h, path = given.split(":", 2)
        width, height = int(w), int(h)
        with open(path, "rb") as f:
            data = f.read()
    except (ValueError, OSError) as e:
        raise SystemExit(f"pillow_bench: {given}: {e}")
    if width <= 0 or height <= 0 or len(data) != 3 * width * height:
        raise SystemExit(f"pillow_bench: {path}: {len(data)} bytes, not a {width}x{height} picture")
    return f"{width}x{height}", Image.frombytes("RGB", (width, height), data)


def seconds_a_call(picture, resample, min_time):
    """One repetition: calls until min_time has passed, the time a call."""
    centre = (picture.width / 2.0, picture.height / 2.0)
    calls, start = 0, time.perf_counter()
    while True:
        # Pillow's angle is counter-clockwise on the screen.
        turned = picture.rotate(-ANGLE, resample=resample, center=centre, fillcolor=BACKGROUND)
        calls += 1
        elapsed = time.perf_counter() - start
        del turned
        if elapsed >= min_time:
            return elapsed / calls, calls


def main(argv):
    parser = argparse.ArgumentParser(prog="pillow_bench.py")
    parser.add_argument("--out", required=True, metavar="FILE.json")
    parser.add_argument("--min-time", type=float, default=0.2, metavar="S")
    parser.add_argument("--repetitions", type=int, default=5, metavar="N")
    parser.add_argument("pictures", nargs="+", metavar="W:H:FILE")
    args = parser.parse_args(argv)
    if args.repetitions < 1 or not args.min_time >= 0:
        parser.error("--repetitions at least 1, --min-time not negative")
    pictures = [read_picture(given) for given in args.pictures]
    benchmarks = [(f"{op}/pillow/{size}", picture, resample)
                  for size, picture in pictures for op, resample in ROWS]
    times = {name: [] for name, _, _ in benchmarks}
    iterations = {name: 0 for name, _, _ in benchmarks}
    load = os.getloadavg()
    for _ in range(args.repetitions):
        for name, picture, resample in benchmarks:
            t, calls = seconds_a_call(picture, resample, args.min_time)
            times[name].append(t)
            iterations[name] += calls
    out = {
        "context": {"date": datetime.datetime.now().astimezone().isoformat(),
                    "load_avg": list(load), "pt_peer": "pillow",
                    "pt_pillow": Image.__version__},
        "benchmarks": [{"name": f"{name}/real_time_median", "run_name": f"{name}/real_time",
                        "family_index": i, "run_type": "aggregate", "aggregate_name": "median",
                        "repetitions": args.repetitions, "iterations": iterations[name],
                        "real_time": statistics.median(times[name]) * 1e3, "time_unit": "ms"}
                       for i, (name, _, _) in enumerate(benchmarks)],
    }
    with open(args.out, "w") as f:
        json.dump(out, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
