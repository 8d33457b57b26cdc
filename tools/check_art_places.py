#!/usr/bin/env python3
"""Checks that generated pictures agree with where the game makes them work.

A tool is held at one point of its picture and works at another (the hammer strikes, the mop
rubs, the stream leaves the bottle's mouth); some pictures must leave a part of themselves
clear (the machine under the progress bar, the dust over the switch sockets, the trays by
the shopkeeper), or keep inside the box they are touched in (the closed purse). Each row of
PLACES names a picture, the point where it is held or placed, a box around that point in the
picture's own units (y up, as the game places things) and whether something must be drawn in
that box or nothing may be.

    tools/check_art_places.py --assets build/assets
    tools/check_art_places.py --self-test

Exits 1 and prints one line a problem. Reads the 8-bit RGBA PNGs rsvg-convert writes.
"""
from __future__ import annotations

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import zlib

DRAWN, CLEAR = "drawn", "clear"
# A pixel counts as drawn from this alpha up (see-through glass is drawn at about 90).
ALPHA = 64

# (picture, DRAWN or CLEAR, the point it is held or placed at as a fraction of its size,
#  a box x0, y0, x1, y1 around that point in picture units (y up), why). A box reaching out
# of the picture has nothing drawn there.
MIDDLE, BOTTOM, CORNER, HANDLE = (0.5, 0.5), (0.5, 0.0), (0.0, 0.0), (0.0, 0.5)
PLACES = [
    ("MC_FR_hammer.png", DRAWN, HANDLE, (170, -83, 190, -71),
     "held at its handle, the hammer strikes 180 right and 80 below: its head's face is there"),
    ("MC_Tool_1.png", DRAWN, MIDDLE, (-15, -200, 15, -188),
     "held at its middle, the mop rubs 200 below the finger: its strings reach there"),
    ("MC_Tool_1_1.png", DRAWN, MIDDLE, (-15, -200, 15, -188), "the mop's second frame, the same"),
    ("MC_Tool_2.png", DRAWN, MIDDLE, (-35, -192, 35, -170),
     "held at its middle, the squeegee pushes water 200 below the finger: its blade is there"),
    ("FTB_Water_Bottle_Back.png", DRAWN, BOTTOM, (-28, 176, -12, 190),
     "tipped over, the bottle pours from 20 left of its middle and 195 up: its neck ends there"),
    ("FTB_Water_Bottle_Back.png", CLEAR, BOTTOM, (-70, 200, 70, 260),
     "nothing above the open mouth"),
    ("FTB_Jug_Front.png", DRAWN, BOTTOM, (-62, 228, -46, 246),
     "tipped over, the jug pours from 56 left of its middle and 247 up: its spout ends there"),
    ("FTB_Back_Bottle_Liq.png", CLEAR, CORNER, (0, 0, 44, 320),
     "the mixture stays inside the bottle"),
    ("FTB_Back_Bottle_Liq.png", CLEAR, CORNER, (232, 0, 276, 320),
     "the mixture stays inside the bottle"),
    ("FTB_Back_Bottle_Liq.png", CLEAR, CORNER, (0, 264, 112, 320),
     "the mixture stays inside the neck"),
    ("FTB_Back_Bottle_Liq.png", CLEAR, CORNER, (164, 264, 276, 320),
     "the mixture stays inside the neck"),
    ("MC_BG_Item_2.png", CLEAR, CORNER, (70, 146, 114, 200),
     "the shop's progress bar comes in over the machine's top: the machine stands below it"),
    ("MC_BG_Item_2_1.png", CLEAR, CORNER, (70, 146, 114, 200), "the repaired machine, the same"),
    ("MC_MC_machinedust.png", CLEAR, CORNER, (352, 194, 384, 226),
     "no dust over switch 1's socket"),
    ("MC_MC_machinedust.png", CLEAR, CORNER, (428, 195, 460, 227),
     "no dust over switch 2's socket"),
    ("MC_MC_machinedust.png", CLEAR, CORNER, (389, 165, 421, 197),
     "no dust over switch 3's socket"),
    ("MC_MC_machinedust.png", CLEAR, CORNER, (344, 135, 376, 167),
     "no dust over switch 4's socket"),
    ("MC_MC_Ciecut_Use_2.png", CLEAR, CORNER, (0, 0, 80, 25),
     "circuit places 2 and 3 lie 22 apart: part 2 is drawn in its top half only"),
    ("MC_MC_Ciecut_Use_3.png", CLEAR, CORNER, (0, 26, 80, 50),
     "and part 3 in its bottom half only"),
    # The shops. The closed purse is tapped in a 240 x 160 box 2 right of and 61 below its
    # picture's middle: the picture stays inside it.
    ("RFM_P_Purseclose.png", CLEAR, MIDDLE, (-150, 19, 150, 110),
     "the closed purse answers in its touch box only: nothing is drawn above it"),
    ("RFM_P_Purseclose.png", CLEAR, MIDDLE, (-150, -110, -118, 110),
     "nor left of it"),
    ("RFM_P_Purseclose.png", CLEAR, MIDDLE, (122, -110, 150, 110), "nor right of it"),
    ("RFM_P_Purseclose.png", DRAWN, MIDDLE, (-20, 0, 20, 18),
     "and its top, flap and handle, is drawn inside it"),
    ("RFM_ShoosThumb_4.png", CLEAR, CORNER, (0, 0, 105, 13),
     "the shoe list's lower edge cuts the fourth tile 13 above its foot: nothing is drawn there"),
    ("V2_Ch_Body.png", CLEAR, MIDDLE, (40, 10, 150, 280),
     "standing at 130, the shopkeeper leaves the trays' left pieces (from 172) in sight"),
    ("V2_Price_Tag.png", CLEAR, MIDDLE, (-18, -17, 18, 14),
     "the tag hangs under the bag's vegetable and leaves it in sight"),
    ("V2_Price_Tag.png", DRAWN, MIDDLE, (-30, -45, 10, -30),
     "the tag's window is where the price label stands, 37 below the tag's middle"),
    ("V2_PAT_Scanner_Light.png", DRAWN, CORNER, (0, 0, 6, 6),
     "a bag is scanned in the 110 x 200 from the beam's corner: the beam lights all of it"),
    ("V2_PAT_Scanner_Light.png", DRAWN, CORNER, (104, 0, 110, 6), "its lower right too"),
    ("V2_PAT_Scanner_Light.png", DRAWN, CORNER, (0, 194, 6, 200), "its upper left too"),
    ("V2_PAT_Scanner_Light.png", DRAWN, CORNER, (104, 194, 110, 200), "its upper right too"),
]


def read_png(path: str) -> tuple[int, int, bytes]:
    """Width, height and the RGBA rows (top row first) of an 8-bit RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            w, h, depth, colour, _c, _f, interlace = struct.unpack(">IIBBBBB", body)
            if (depth, colour, interlace) != (8, 6, 0):
                raise ValueError("not an 8-bit RGBA PNG without interlace")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), w * 4, [], bytearray(w * 4)
    for y in range(h):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, b"".join(rows)


def drawn_in(png: tuple[int, int, bytes], at: tuple[float, float], box) -> bool:
    w, h, px = png
    x0, y0, x1, y1 = (box[0] + at[0] * w, box[1] + at[1] * h, box[2] + at[0] * w,
                      box[3] + at[1] * h)
    for y in range(max(0, int(h - y1)), min(h, int(h - y0 + 0.999))):
        for x in range(max(0, int(x0)), min(w, int(x1 + 0.999))):
            if px[(y * w + x) * 4 + 3] >= ALPHA:
                return True
    return False


def check(assets: str, places=PLACES) -> list[str]:
    problems, cache = [], {}
    for name, want, at, box, why in places:
        try:
            png = cache.get(name) or cache.setdefault(name, read_png(os.path.join(assets, name)))
        except (OSError, ValueError, zlib.error) as err:
            problems.append(f"{name}: {err}")
            continue
        if drawn_in(png, at, box) != (want == DRAWN):
            problems.append(f"{name}: {'nothing drawn' if want == DRAWN else 'drawn'} in "
                            f"{box} from {at} of the picture, but {why}")
    return problems


def self_test() -> int:
    """A dot in the top right of a picture: found there, missed in the bottom left."""
    with tempfile.TemporaryDirectory() as out:
        svg = ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 20">'
               '<circle cx="35" cy="5" r="4" fill="#000"/></svg>')
        subprocess.run(["rsvg-convert", "-w", "40", "-h", "20", "-o",
                        os.path.join(out, "dot.png")], input=svg.encode(), check=True)
        got = check(out, [("dot.png", DRAWN, CORNER, (30, 10, 40, 20), "top right"),
                          ("dot.png", CLEAR, CORNER, (0, 0, 20, 10), "bottom left"),
                          ("dot.png", DRAWN, MIDDLE, (10, 0, 20, 10), "from the middle"),
                          ("dot.png", DRAWN, CORNER, (0, 0, 20, 10), "planted"),
                          ("dot.png", CLEAR, MIDDLE, (12, 4, 18, 8), "planted"),
                          ("dot.png", DRAWN, CORNER, (40, 0, 60, 20), "planted"),
                          ("gone.png", CLEAR, CORNER, (0, 0, 1, 1), "missing")])
    if len(got) != 4 or not all(("planted" in g) for g in got[:3]) or "gone.png" not in got[3]:
        print("self-test failed: " + "; ".join(got))
        return 1
    print("self-test passed")
    return 0


def main(argv: list[str]) -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--assets", help="generated asset folder")
    ap.add_argument("--self-test", action="store_true")
    args = ap.parse_args(argv)
    if args.self_test:
        return self_test()
    if not args.assets:
        ap.error("--assets is needed")
    problems = check(args.assets)
    for p in problems:
        print(p)
    print(f"{len(problems)} problem(s) in {len(PLACES)} places" if problems else
          f"every one of {len(PLACES)} places agrees with its picture")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
