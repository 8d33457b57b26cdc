#!/usr/bin/env python3
"""Renders one headless screenshot of every registered scene class and puts them on one sheet.

Each scene class found in a REGISTER_SCENE(...) line of the game's sources is run on its own:
    build/mallday --headless --script S --assets build/assets
with the script "goto CLASS", "wait SECONDS", "screenshot FILE". The screenshots are laid
out in a grid with their class names (an SVG that embeds them, rendered with rsvg-convert),
so no image library is needed.

    tools/contact_sheet.py [--build build] [--out build/contact_sheet.png] [--wait 2]
                           [--only CLASS ...] [--main-shot docs/main_screen.png]

--main-shot also writes the main screen's screenshot, scaled to 512 x 384, to the given file.

    tools/contact_sheet.py --atlas levels/market/assets/manifest.txt [--out FILE]

draws instead every generated image that manifest lists, with its name, on one sheet.

    tools/contact_sheet.py --playthrough tests/scripts/market_playthrough.txt [--out FILE]

plays that runner script (with its #args) and shows it at its key steps: a screenshot where
each commented section of the script begins (what the sections before it did) and one at
its end, captioned with the section's comment.

--frame WxH and --banner PX set the device frame and the banner for the screenshots.
"""
from __future__ import annotations

import argparse
import base64
import concurrent.futures
import os
import re
import struct
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_DIRS = ("app", "common", "menus", "levels")
# The order a child meets the screens in; other classes follow alphabetically.
FIRST = ["KOV_Main_Screen", "Level_screen_L", "Loading_AD"]
REGISTER_RE = re.compile(r"^\s*REGISTER_SCENE\(\s*(\w+)\s*\)", re.M)


def scene_classes(root: str) -> list[str]:
    found = set()
    for d in SOURCE_DIRS:
        for dirpath, _dirs, files in os.walk(os.path.join(root, d)):
            for f in files:
                if f.endswith(".cpp"):
                    with open(os.path.join(dirpath, f), encoding="utf-8", errors="replace") as fh:
                        found.update(REGISTER_RE.findall(fh.read()))
    first = [c for c in FIRST if c in found]
    return first + sorted(found - set(first))


def png_size(path: str) -> tuple[int, int]:
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def shoot(binary: str, assets: str, cls: str, wait: float, out: str,
          options: list[str] = ()) -> str | None:
    """Runs one scene headless and writes its screenshot; returns an error text or None."""
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write(f"goto {cls}\nwait {wait}\nscreenshot \"{out}\"\n")
        script = f.name
    try:
        p = subprocess.run([binary, "--headless", "--script", script, "--assets", assets,
                            *options],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    except subprocess.TimeoutExpired:
        return "timed out"
    finally:
        os.unlink(script)
    if p.returncode != 0 or not os.path.isfile(out):
        tail = p.stdout.decode(errors="replace").strip().splitlines()[-3:]
        return f"exit {p.returncode}: " + " | ".join(tail)
    return None


def data_uri(path: str) -> str:
    with open(path, "rb") as f:
        return "data:image/png;base64," + base64.b64encode(f.read()).decode()


def sheet_svg(shots: list[tuple[str, str | None, str | None]], columns: int,
              tile_w: int, tile_h: int, label_size: int = 16) -> str:
    label_h = label_size + 12
    pad = 12
    rows = (len(shots) + columns - 1) // columns
    width = columns * (tile_w + pad) + pad
    height = rows * (tile_h + label_h + pad) + pad
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
             f'width="{width}" height="{height}" viewBox="0 0 {width} {height}">',
             f'<rect width="{width}" height="{height}" fill="#2b2540"/>']
    for i, (cls, path, error) in enumerate(shots):
        x = pad + (i % columns) * (tile_w + pad)
        y = pad + (i // columns) * (tile_h + label_h + pad)
        if path:
            parts.append(f'<image x="{x}" y="{y}" width="{tile_w}" height="{tile_h}" '
                         f'preserveAspectRatio="none" xlink:href="{data_uri(path)}"/>')
        else:
            parts.append(f'<rect x="{x}" y="{y}" width="{tile_w}" height="{tile_h}" '
                         f'fill="#555"/><text x="{x + 8}" y="{y + 24}" font-size="14" '
                         f'font-family="DejaVu Sans, sans-serif" fill="#fff">'
                         f'{escape((error or "")[:60])}</text>')
        parts.append(f'<text x="{x + tile_w / 2}" y="{y + tile_h + label_size + 4}" '
                     f'font-size="{label_size}" '
                     f'text-anchor="middle" font-family="DejaVu Sans, sans-serif" '
                     f'font-weight="bold" fill="#ffffff">{escape(cls)}</text>')
    parts.append("</svg>")
    return "\n".join(parts)


def render_svg(svg: str, out: str, width: int | None = None, height: int | None = None) -> None:
    cmd = ["rsvg-convert", "-f", "png", "-o", out]
    if width and height:
        cmd += ["-w", str(width), "-h", str(height)]
    subprocess.run(cmd, input=svg.encode(), check=True)


ARGS_RE = re.compile(r"^#args:[ \t]*(.*)$", re.M)


def key_steps(text: str, folder: str) -> tuple[str, list[tuple[str, str]]]:
    """The script with a screenshot where each commented section begins (after the first
    command) and at its end; and (caption, screenshot) for each."""
    out, steps, seen_command, in_comment = [], [], False, False
    lines = text.splitlines()
    for i, line in enumerate(lines):
        stripped = line.strip()
        is_comment = stripped.startswith("#") and not stripped.startswith("#args:")
        if is_comment and not in_comment and seen_command:
            shot = os.path.join(folder, f"step_{len(steps) + 1:02d}.png")
            out.append(f'screenshot "{shot}"')
            caption = stripped.lstrip("#").strip()
            steps.append((caption, shot))
        in_comment = is_comment or (in_comment and not stripped)
        if stripped and not stripped.startswith("#"):
            seen_command = True
        out.append(line)
    shot = os.path.join(folder, f"step_{len(steps) + 1:02d}.png")
    out.append(f'screenshot "{shot}"')
    steps.append(("the end", shot))
    return "\n".join(out) + "\n", steps


def playthrough(binary: str, assets: str, script: str, options: list[str], shots_dir: str,
                out: str, columns: int) -> int:
    with open(script, encoding="utf-8") as f:
        text = f.read()
    m = ARGS_RE.search(text)
    args = m.group(1).split() if m else []
    stepped, steps = key_steps(text, shots_dir)
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write(stepped)
        path = f.name
    try:
        p = subprocess.run([binary, "--headless", "--script", path, "--assets", assets, *args,
                            *options], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=900)
    finally:
        os.unlink(path)
    if p.returncode != 0:
        tail = p.stdout.decode(errors="replace").strip().splitlines()[-3:]
        print(f"error: {script}: exit {p.returncode}: " + " | ".join(tail), file=sys.stderr)
        return 1
    shots = [(f"{n}. {caption[:42]}", shot, None) for n, (caption, shot) in enumerate(steps, 1)]
    w, h = png_size(steps[0][1])
    tile_w = 320
    render_svg(sheet_svg(shots, max(1, min(columns, len(shots))), tile_w, round(tile_w * h / w),
                         label_size=12), out)
    print(f"{len(shots)} steps of {os.path.basename(script)} on {out}")
    return 0


def atlas_svg(names: list[str], assets: str, columns: int = 10, cell: int = 110) -> str:
    """Every image of the list, scaled into a cell, over a grey that shows transparency."""
    rows = (len(names) + columns - 1) // columns
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
             f'width="{columns * cell}" height="{rows * (cell + 14)}">'
             '<rect width="100%" height="100%" fill="#9e9e9e"/>']
    for i, name in enumerate(names):
        x0, y0 = (i % columns) * cell, (i // columns) * (cell + 14)
        path = os.path.join(assets, name)
        if os.path.isfile(path):
            w, h = png_size(path)
            k = min((cell - 10) / w, (cell - 10) / h, 1.5)
            parts.append(f'<image x="{x0 + (cell - w * k) / 2}" y="{y0 + (cell - h * k) / 2}" '
                         f'width="{w * k}" height="{h * k}" xlink:href="{data_uri(path)}"/>')
        parts.append(f'<text x="{x0 + cell / 2}" y="{y0 + cell + 8}" font-size="8" '
                     f'text-anchor="middle" font-family="DejaVu Sans, sans-serif">'
                     f'{escape(name[:26])}</text>')
    parts.append("</svg>")
    return "\n".join(parts)


def main(argv: list[str]) -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--out", default=None, help="sheet PNG (default BUILD/contact_sheet.png)")
    ap.add_argument("--shots", default=None, help="folder for the screenshots "
                    "(default BUILD/screenshots)")
    ap.add_argument("--wait", type=float, default=2.0, help="seconds played before the shot")
    ap.add_argument("--columns", type=int, default=4)
    ap.add_argument("--only", nargs="*", default=None, help="these classes only")
    ap.add_argument("--main-shot", default=None, help="also write the main screen, 512x384")
    ap.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 2))
    ap.add_argument("--atlas", default=None, help="draw the images of this manifest instead")
    ap.add_argument("--playthrough", default=None,
                    help="show this runner script at its key steps instead")
    ap.add_argument("--frame", default=None, help="device frame WxH (default 1024x768)")
    ap.add_argument("--banner", type=int, default=None, help="banner height in pixels")
    args = ap.parse_args(argv)

    binary = os.path.join(args.build, "mallday")
    assets = os.path.join(args.build, "assets")
    if args.atlas:
        with open(args.atlas, encoding="utf-8") as f:
            names = re.findall(r'^\s*image\s+"([^"]+)"', f.read(), re.M)
        out = os.path.abspath(args.out or os.path.join(args.build, "atlas.png"))
        render_svg(atlas_svg(names, assets), out)
        print(f"{len(names)} images on {out}")
        return 0
    if not os.access(binary, os.X_OK):
        print(f"error: {binary} not built (cmake --build {args.build})", file=sys.stderr)
        return 1
    shots_dir = os.path.abspath(args.shots or os.path.join(args.build, "screenshots"))
    os.makedirs(shots_dir, exist_ok=True)
    options = (["--frame", args.frame] if args.frame else []) + \
        (["--banner", str(args.banner)] if args.banner is not None else [])
    if args.playthrough:
        out = os.path.abspath(args.out or os.path.join(args.build, "playthrough.png"))
        with tempfile.TemporaryDirectory(dir=shots_dir) as folder:
            return playthrough(binary, assets, os.path.abspath(args.playthrough), options,
                               folder, out, max(args.columns, 5))
    classes = args.only if args.only else scene_classes(ROOT)
    if not classes:
        print("error: no REGISTER_SCENE(...) found in the sources", file=sys.stderr)
        return 1

    results: dict[str, tuple[str | None, str | None]] = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = {}
        for cls in classes:
            out = os.path.join(shots_dir, f"{cls}.png")
            if os.path.exists(out):
                os.unlink(out)
            futures[pool.submit(shoot, binary, assets, cls, args.wait, out, options)] = (cls, out)
        for fut in concurrent.futures.as_completed(futures):
            cls, out = futures[fut]
            error = fut.result()
            results[cls] = (None, error) if error else (out, None)

    shots = [(cls, *results[cls]) for cls in classes]
    ok = [s for s in shots if s[1]]
    for cls, _path, error in shots:
        if error:
            print(f"{cls}: {error}", file=sys.stderr)
    if not ok:
        print("error: no screenshot was taken", file=sys.stderr)
        return 1
    w, h = png_size(ok[0][1])
    tile_w = 320
    tile_h = round(tile_w * h / w)
    sheet = os.path.abspath(args.out or os.path.join(args.build, "contact_sheet.png"))
    render_svg(sheet_svg(shots, max(1, min(args.columns, len(shots))), tile_w, tile_h), sheet)
    print(f"{len(ok)} of {len(shots)} scenes on {sheet}")

    if args.main_shot:
        main_png = results.get("KOV_Main_Screen", (None, None))[0]
        if not main_png:
            print("error: no main screen screenshot for --main-shot", file=sys.stderr)
            return 1
        render_svg(f'<svg xmlns="http://www.w3.org/2000/svg" '
                   f'xmlns:xlink="http://www.w3.org/1999/xlink" width="{w}" height="{h}">'
                   f'<image width="{w}" height="{h}" xlink:href="{data_uri(main_png)}"/></svg>',
                   os.path.abspath(args.main_shot), 512, round(512 * h / w))
        print(f"main screen: {args.main_shot}")
    return 0 if len(ok) == len(shots) else 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
