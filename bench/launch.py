#!/usr/bin/env python3
"""Launch: how long after its start the window presents its first frame.

Starts each game binary in the window under xvfb-run, runs after runs and in turn (A B A B
...), quits it after a moment and reads "first frame presented N ms" from its log; prints
the median, minimum and maximum of each, and the median of its ratios to the first binary's
run of the same round. Sound: the dummy driver (a device that answers at once), or none (SDL's own
choice where no sound device answers). A binary may carry its own arguments, in quotes.

    bench/launch.py build/mallday
    bench/launch.py --runs 15 --pin 0,1 --audio none OLD/mallday build/mallday
    bench/launch.py build/launch_bare "build/launch_bare --image" build/mallday
"""
from __future__ import annotations

import argparse
import os
import re
import shlex
import statistics
import subprocess
import sys
import tempfile

FIRST = re.compile(r"first frame presented (\d+) ms")


def first_frame(binary: str, audio: str, pin: str | None) -> int | None:
    env = dict(os.environ, MALLDAY_QUIT_AFTER="0.3")
    env.pop("SDL_AUDIODRIVER", None)
    if audio == "dummy":
        env["SDL_AUDIODRIVER"] = "dummy"
    with tempfile.TemporaryDirectory() as home:
        env["HOME"] = home
        env.pop("XDG_DATA_HOME", None)
        program, *own = shlex.split(binary)
        command = ["xvfb-run", "-a", "-s", "-screen 0 1024x768x24", os.path.abspath(program),
                   *own, "--windowed", "--frame", "1024x768"]
        if pin:
            command = ["taskset", "-c", pin] + command
        out = subprocess.run(command, env=env, cwd=home, capture_output=True, text=True,
                             timeout=60)
    found = FIRST.search(out.stdout + out.stderr)
    return int(found.group(1)) if found else None


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("binaries", nargs="+")
    ap.add_argument("--runs", type=int, default=9)
    ap.add_argument("--pin", help="processors for taskset (e.g. 0,1)")
    ap.add_argument("--audio", choices=("dummy", "none"), default="dummy")
    args = ap.parse_args()
    times: dict[str, list[int]] = {b: [] for b in args.binaries}
    for _ in range(args.runs + 1):  # the first round warms the caches up, uncounted
        for b in args.binaries:
            t = first_frame(b, args.audio, args.pin)
            if t is None:
                print(f"{b}: no first frame in its log", file=sys.stderr)
                return 1
            times[b].append(t)
    print(f"first frame presented, ms ({args.runs} runs, sound {args.audio}"
          f"{', cpus ' + args.pin if args.pin else ''}): median min max")
    first = times[args.binaries[0]][1:]
    for b, t in times.items():
        t = t[1:]
        ratio = statistics.median(y / x for x, y in zip(first, t))
        print(f"  {b}: {statistics.median(t):.0f} {min(t)} {max(t)}"
              f"   / first, median of the pairs: {ratio:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
