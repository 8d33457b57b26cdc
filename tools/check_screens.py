#!/usr/bin/env python3
"""Checks what the game shows on other screens than the 1024 x 768 one it is drawn for.

    tools/check_screens.py fill [--frame 1170x540] [--wait 4] [--only CLASS ...]

takes a headless screenshot of every registered scene on that frame and fails for a scene
whose left or right edge shows a black column (a background that does not reach the edge of
a wide screen). The default frame is a 2340 x 1080 phone at half the pixels: the same wide
layout, a quarter of the pixels to read.

    tools/check_screens.py same-dumps [SCRIPT ...]

plays runner scripts (default: every tests/scripts/*.txt) with the 1x image set, with the 2x
set, and with the 2x set in a texture budget too small for it (images shown with their 1x
pixels in place), with a dump after every wait, and fails where they differ: an image of the
2x set has twice the pixels and must keep every size, box and position of its 1x original.

    tools/check_screens.py [--every-frame] same-pixels [SCRIPT ...]

plays runner scripts (default: every tests/scripts/*.txt) with a screenshot after every
group of checks, once as the game draws and once with --no-cull (every quad handed to the
backend as it comes), and fails where a single pixel differs: what the drawing leaves out
(off screen, transparent, under opaque pixels drawn later) must never have shown. With
--every-frame both runs draw every frame, as the window does: what the drawing keeps from
frame to frame (what lies under a dim) must be what drawing it all gives. (Both, since the
texture cache shows a 2x image drawn longest ago with its 1x pixels when the budget is
short: which images were drawn lately changes a picture.)

All take --build (default build/); the exit status is 1 when a check fails.
"""
from __future__ import annotations

import argparse
import concurrent.futures
import glob
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from contact_sheet import scene_classes  # noqa: E402


def read_png(path: str) -> tuple[int, int, int, bytes]:
    """(width, height, channels, rows) of an 8-bit RGB or RGBA PNG without interlacing;
    the rows are unfiltered, one after another."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, w = 8, [], 0
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            w, h, depth, color, _c, _f, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or color not in (2, 6) or interlace:
                raise ValueError(f"{path}: only 8-bit RGB/RGBA without interlacing")
            channels = 3 if color == 2 else 4
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    raw = zlib.decompress(b"".join(idat))
    stride = w * channels
    out = bytearray(stride * h)
    prev = bytearray(stride)
    for y in range(h):
        ftype = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 255
            elif ftype == 2:
                line[i] = (line[i] + b) & 255
            elif ftype == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out[y * stride:(y + 1) * stride] = line
        prev = line
    return w, h, channels, bytes(out)


def black_share(png: tuple[int, int, int, bytes], x: int) -> float:
    """The share of pixels in column x that are black (each channel below 16)."""
    w, h, ch, rows = png
    dark = 0
    for y in range(h):
        i = (y * w + x) * ch
        if rows[i] < 16 and rows[i + 1] < 16 and rows[i + 2] < 16:
            dark += 1
    return dark / h


def run_game(binary: str, assets: str, script_text: str, options: list[str]) -> tuple[int, str]:
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write(script_text)
        script = f.name
    try:
        # In a folder of its own: screenshots a script names land there.
        with tempfile.TemporaryDirectory() as cwd:
            p = subprocess.run([binary, "--headless", "--script", script, "--assets", assets,
                                *options], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               timeout=600, cwd=cwd)
    finally:
        os.unlink(script)
    return p.returncode, p.stdout.decode(errors="replace")


def fill_problem(binary: str, assets: str, cls: str, frame: str, wait: float) -> str | None:
    """Why the scene does not fill the frame, or None. Runs in a worker process: decoding a
    PNG is slow in Python."""
    with tempfile.TemporaryDirectory() as tmp:
        shot = os.path.join(tmp, "shot.png")
        rc, out = run_game(binary, assets, f'goto {cls}\nwait {wait}\nscreenshot "{shot}"\n',
                           ["--frame", frame])
        if rc != 0 or not os.path.isfile(shot):
            return f"{cls}: no screenshot (exit {rc}): {out.strip()[-200:]}"
        png = read_png(shot)
    for side, x in (("left", 0), ("right", png[0] - 1)):
        share = black_share(png, x)
        if share > 0.05:
            return f"{cls}: the {side} edge of a {frame} frame is {share:.0%} black"
    return None


def check_fill(binary: str, assets: str, frame: str, wait: float, only: list[str] | None,
               jobs: int) -> list[str]:
    classes = only or scene_classes(ROOT)
    problems = []
    with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, jobs)) as pool:
        futures = [pool.submit(fill_problem, binary, assets, cls, frame, wait) for cls in classes]
        problems = [p for p in (f.result() for f in futures) if p]
    print(f"fill: {len(classes) - len(problems)} of {len(classes)} scenes fill a {frame} frame")
    return problems


ARGS_RE = re.compile(r"^#args:[ \t]*(.*)$", re.M)
EXPECT_RE = re.compile(r"^\s*expect\b")
QUIET_RE = re.compile(r"^\s*(#|$)")


def with_dumps(text: str) -> str:
    """The script with a dump after every group of expect lines and at its end, so that the
    run is compared all along. A dump there starts the next event window where the group
    would have started it."""
    lines = text.splitlines()
    out = []
    for i, line in enumerate(lines):
        out.append(line)
        if EXPECT_RE.match(line):
            rest = [x for x in lines[i + 1:] if not QUIET_RE.match(x)]
            if not rest or not EXPECT_RE.match(rest[0]):
                out.append("dump")
    out.append("dump")
    return "\n".join(out) + "\n"


# What same-dumps plays each script with: the first is what the others must dump the same as.
VARIANTS = [
    ("the 1x set", ["--image-set", "1"]),
    ("the 2x set", ["--image-set", "2"]),
    ("the 2x set in an 8 MB budget", ["--image-set", "2", "--texture-budget", "8"]),
]


def problems_of(check, scripts: list[str], jobs: int) -> list[str]:
    """What check(script) says of each script (None: nothing), `jobs` scripts at a time."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        return [p for p in pool.map(check, scripts) if p]


def where_they_differ(a: str, b: str) -> str:
    """How many pixels of two PNGs of one size differ, and the box around them."""
    (w, h, ca, pa), (_w, _h, cb, pb) = read_png(a), read_png(b)
    if (w, h, ca) != (_w, _h, cb):
        return "other sizes"
    n, x0, y0, x1, y1 = 0, w, h, -1, -1
    for y in range(h):
        row = y * w * ca
        if pa[row:row + w * ca] == pb[row:row + w * ca]:
            continue
        for x in range(w):
            i = row + x * ca
            if pa[i:i + ca] != pb[i:i + ca]:
                n, x0, y0, x1, y1 = n + 1, min(x0, x), min(y0, y), max(x1, x), max(y1, y)
    return f"{n} pixels in x {x0}-{x1}, y {y0}-{y1} from the top"


def with_screenshots(text: str) -> str:
    """The script with a screenshot where with_dumps puts a dump, numbered."""
    out, n = [], 0
    for line in with_dumps(text).splitlines():
        if line == "dump":
            n += 1
            line = f'screenshot "shot-{n:03}.png"'
        out.append(line)
    return "\n".join(out) + "\n"


def check_same_pixels(binary: str, assets: str, scripts: list[str], jobs: int,
                      every_frame: bool = False) -> list[str]:
    shots = 0
    drawn = ["--draw-every-frame"] if every_frame else []
    notes = []

    def one(path: str) -> str | None:
        # A script whose screenshots differ is played again: a second pair that is the same
        # shows the difference came from the run (which frame an image decoded ahead arrived
        # in), not from what the drawing left out. It is said, and the first pair kept.
        first = pair(path)
        if first is None or " differs from " not in first:
            return first
        if pair(path, keep=False) is None:
            notes.append(f"note: {first}; played again, every screenshot was the same")
            return None
        return first

    def pair(path: str, keep: bool = True) -> str | None:
        nonlocal shots
        with open(path, encoding="utf-8") as f:
            text = f.read()
        m = ARGS_RE.search(text)
        options = [o for o in (shlex.split(m.group(1)) if m else []) if o != "--null-render"]
        script = with_screenshots(text)
        name = os.path.basename(path)
        with tempfile.TemporaryDirectory() as tmp:
            folders = []
            for extra in (drawn, drawn + ["--no-cull"]):
                folder = os.path.join(tmp, "reference" if "--no-cull" in extra else "drawn")
                os.mkdir(folder)
                with open(os.path.join(folder, "script.txt"), "w", encoding="utf-8") as f:
                    f.write(script)
                p = subprocess.run([binary, "--headless", "--script", "script.txt", "--assets",
                                    assets, *options, *extra], stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, timeout=900, cwd=folder)
                if p.returncode != 0:
                    out = p.stdout.decode(errors="replace").strip()[-300:]
                    return f"{name}: fails with {' '.join(extra)}: {out}"
                folders.append(folder)
            names = sorted(n for n in os.listdir(folders[0]) if n.startswith("shot-"))
            if names != sorted(n for n in os.listdir(folders[1]) if n.startswith("shot-")):
                return f"{name}: the two runs took different screenshots"
            for n in names:
                files = [os.path.join(folder, n) for folder in folders]
                a, b = (open(f, "rb").read() for f in files)
                # The same pixels give the same file; other bytes are decoded to be sure.
                if a != b and read_png(files[0]) != read_png(files[1]):
                    if not keep:
                        return f"{name}: {n} differs again"
                    # Both kept beside the binary, to be looked at.
                    kept = os.path.join(os.path.dirname(binary), "same-pixels")
                    os.makedirs(kept, exist_ok=True)
                    stem = f"{os.path.splitext(name)[0]}-{os.path.splitext(n)[0]}"
                    shutil.copy(files[0], os.path.join(kept, f"{stem}-drawn.png"))
                    shutil.copy(files[1], os.path.join(kept, f"{stem}-no-cull.png"))
                    return (f"{name}: {n} differs from the one drawn with --no-cull "
                            f"({where_they_differ(files[0], files[1])}; both kept in {kept})")
            if keep:
                shots += len(names)
        return None

    problems = problems_of(one, scripts, jobs)
    for note in notes:
        print(note)
    print(f"same-pixels: {len(scripts) - len(problems)} of {len(scripts)} scripts, {shots} "
          f"screenshots, the same pixels with --no-cull")
    return problems


def check_same_dumps(binary: str, assets: str, scripts: list[str], jobs: int) -> list[str]:
    def one(path: str) -> str | None:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        m = ARGS_RE.search(text)
        options = shlex.split(m.group(1)) if m else []
        # Screenshots need pixels; elsewhere the header reader gives the sizes.
        if "screenshot" not in text:
            options.append("--null-render")
        script = with_dumps(text)
        runs = [(name, run_game(binary, assets, script, options + extra))
                for name, extra in VARIANTS]
        for name, (rc, out) in runs:
            if rc != 0:
                return f"{os.path.basename(path)}: fails with {name}: {out.strip()[-300:]}"
        one_x = runs[0][1][1].splitlines()
        for name, (_rc, out) in runs[1:]:
            other = out.splitlines()
            for n, (a, b) in enumerate(zip(one_x, other), 1):
                if a != b:
                    at = next(i for i, (p, q) in enumerate(zip(a, b)) if p != q) if a[:len(b)] != b[
                        :len(a)] else min(len(a), len(b))
                    return (f"{os.path.basename(path)}: output line {n} differs between "
                            f"{VARIANTS[0][0]} and {name}: ...{a[max(0, at - 120):at + 80]}... "
                            f"against ...{b[max(0, at - 120):at + 80]}...")
            if len(one_x) != len(other):
                return (f"{os.path.basename(path)}: {VARIANTS[0][0]} and {name} print different "
                        "numbers of lines")
        return None

    problems = problems_of(one, scripts, jobs)
    print(f"same-dumps: {len(scripts) - len(problems)} of {len(scripts)} scripts dump the same "
          f"with both image sets and in a small budget")
    return problems


def main(argv: list[str]) -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("check", choices=("fill", "same-dumps", "same-pixels"))
    ap.add_argument("scripts", nargs="*", help="same-dumps, same-pixels: runner scripts to play")
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--frame", default="1170x540")
    ap.add_argument("--wait", type=float, default=4.0)
    ap.add_argument("--only", nargs="*", default=None)
    ap.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 2))
    ap.add_argument("--every-frame", action="store_true",
                    help="same-pixels: both runs draw every frame, as the window does")
    args = ap.parse_args(argv)
    binary = os.path.abspath(os.path.join(args.build, "mallday"))
    assets = os.path.abspath(os.path.join(args.build, "assets"))
    if not os.access(binary, os.X_OK):
        print(f"error: {binary} not built", file=sys.stderr)
        return 1
    if args.check == "fill":
        problems = check_fill(binary, assets, args.frame, args.wait, args.only, args.jobs)
    else:
        scripts = args.scripts or sorted(glob.glob(os.path.join(ROOT, "tests", "scripts", "*.txt")))
        if args.check == "same-dumps":
            problems = check_same_dumps(binary, assets, scripts, args.jobs)
        else:
            problems = check_same_pixels(binary, assets, scripts, args.jobs, args.every_frame)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
