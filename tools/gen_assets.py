#!/usr/bin/env python3
"""Generates every asset file of the game into one folder (build/assets).

Inputs are the manifests assets/manifest.txt and levels/*/assets/manifest.txt, and the SVG
drawings they point at. One asset a line, '#' starts a comment, names in double quotes:

    image "NAME.png" WxH [art=RELATIVE.svg] [color=#rrggbb] [label="short text"]
    sound "NAME.mp3" PRESET [loop]
    voice "NAME.mp3" "Spoken text"
    particle "NAME.plist" PRESET
    font "NAME.ttf" SOURCE

Images are rendered with rsvg-convert (an image without art gets a rounded placeholder with
a label), once at their design size and once at twice that into 2x/ (the set a dense screen
loads; --scales 1 makes the 1x set only); sounds are synthesised with sox (the music track
by this script), voices are spoken by festival; effects and voices are loudness-normalised
to one level (sound_kit.py), a sound marked loop repeats without a seam, and all are encoded
with lame. Particles are plist text files, fonts are copied from the Debian font packages.
Every output is regenerated only when its line, its drawing or this
script changed (a cache of keys beside the outputs); the work runs in a process pool.
"""
from __future__ import annotations

import argparse
import colorsys
import concurrent.futures
import dataclasses
import glob
import hashlib
import json
import math
import os
import random
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import wave
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sound_kit  # noqa: E402

KINDS = ("image", "sound", "voice", "particle", "font")
CACHE_FILE = ".gen_cache.json"

# ---------------------------------------------------------------------------------------------
# Manifest reading


@dataclasses.dataclass
class Entry:
    kind: str
    name: str
    args: list[str]
    opts: dict[str, str]
    base: str  # folder the manifest lives in; art= paths are relative to it
    where: str  # "file:line" for messages

    def describe(self) -> tuple:
        return (self.kind, self.name, tuple(self.args), tuple(sorted(self.opts.items())))


class ManifestError(Exception):
    pass


def strip_comment(line: str) -> str:
    """Drops a '#' comment: a '#' outside quotes at the line start or after white space."""
    quoted = False
    for i, ch in enumerate(line):
        if ch == '"':
            quoted = not quoted
        elif ch == "#" and not quoted and (i == 0 or line[i - 1].isspace()):
            return line[:i]
    return line


SIZE_RE = re.compile(r"^(\d+)x(\d+)$")
IMAGE_OPTIONS = ("art", "color", "label", "recolor", "crop", "tile")
RECOLOR_RE = re.compile(r"^#[0-9a-fA-F]{6}(,#[0-9a-fA-F]{6})?$")
CROP_RE = re.compile(r"^-?\d+(\.\d+)?(,-?\d+(\.\d+)?){3}$")
COLOR_RE = re.compile(r"^#[0-9a-fA-F]{6}$")


def parse_line(tokens: list[str], base: str, where: str) -> Entry:
    kind = tokens[0]
    if kind not in KINDS:
        raise ManifestError(f"{where}: unknown kind '{kind}'")
    if len(tokens) < 3:
        raise ManifestError(f"{where}: '{kind}' needs a name and a value")
    name = tokens[1]
    if not name or name.startswith("/") or ".." in name.split("/") or "\\" in name:
        raise ManifestError(f"{where}: bad asset name '{name}'")
    args, opts = [], {}
    for tok in tokens[2:]:
        key, eq, value = tok.partition("=")
        if eq and kind == "image" and key in IMAGE_OPTIONS:
            opts[key] = value
        else:
            args.append(tok)
    e = Entry(kind, name, args, opts, base, where)
    if kind == "image":
        if not name.endswith(".png") or len(args) != 1 or not SIZE_RE.match(args[0]):
            raise ManifestError(f"{where}: expected image \"NAME.png\" WxH [options]")
        w, h = map(int, SIZE_RE.match(args[0]).groups())
        if not (1 <= w <= 4096 and 1 <= h <= 4096):
            raise ManifestError(f"{where}: size out of range")
        if "color" in opts and not COLOR_RE.match(opts["color"]):
            raise ManifestError(f"{where}: color must be #rrggbb")
        for key, pattern in (("recolor", RECOLOR_RE), ("crop", CROP_RE), ("tile", COLOR_RE)):
            if key in opts and not pattern.match(opts[key]):
                raise ManifestError(f"{where}: bad {key}={opts[key]}")
            if key in opts and "art" not in opts:
                raise ManifestError(f"{where}: {key}= needs art=")
        if "art" in opts:
            art = os.path.normpath(os.path.join(base, opts["art"]))
            if not os.path.isfile(art):
                raise ManifestError(f"{where}: art file {opts['art']} not found")
    elif kind == "sound":
        if not args or args[0] not in SOUND_PRESETS:
            raise ManifestError(
                f"{where}: unknown sound preset {args}; known: {' '.join(sorted(SOUND_PRESETS))}")
        if args[1:] not in ([], ["loop"]) or (args[1:] and args[0] == "music"):
            raise ManifestError(f"{where}: expected sound \"NAME.mp3\" PRESET [loop]")
    elif kind == "voice":
        if len(args) != 1 or not args[0].strip():
            raise ManifestError(f"{where}: expected voice \"NAME.mp3\" \"Spoken text\"")
    elif kind == "particle":
        if len(args) != 1 or args[0] not in PARTICLE_PRESETS:
            raise ManifestError(
                f"{where}: unknown particle preset {args}; known: "
                f"{' '.join(sorted(PARTICLE_PRESETS))}")
    elif kind == "font":
        if len(args) != 1 or args[0] not in FONT_SOURCES:
            raise ManifestError(f"{where}: unknown font source {args}; known: "
                                f"{' '.join(sorted(FONT_SOURCES))}")
    return e


def read_manifest(path: str) -> list[Entry]:
    entries = []
    base = os.path.dirname(os.path.abspath(path))
    with open(path, encoding="utf-8") as f:
        for no, raw in enumerate(f, 1):
            line = strip_comment(raw).strip()
            if not line:
                continue
            where = f"{path}:{no}"
            try:
                tokens = shlex.split(line)
            except ValueError as err:
                raise ManifestError(f"{where}: {err}") from None
            entries.append(parse_line(tokens, base, where))
    return entries


def manifest_paths(root: str) -> list[str]:
    paths = [os.path.join(root, "assets", "manifest.txt")]
    paths += sorted(glob.glob(os.path.join(root, "levels", "*", "assets", "manifest.txt")))
    return [p for p in paths if os.path.isfile(p)]


def collect(root: str, warn=print) -> dict[str, Entry]:
    """All entries of all manifests by name. The shell manifest comes first; a name listed
    again with the same description is fine, with a different one the first wins."""
    result: dict[str, Entry] = {}
    for path in manifest_paths(root):
        for e in read_manifest(path):
            old = result.get(e.name)
            if old is None:
                result[e.name] = e
            elif old.describe() != e.describe() and old.base == e.base:
                raise ManifestError(f"{e.where}: '{e.name}' already listed at {old.where}")
            elif old.describe() != e.describe():
                warn(f"note: {e.where}: '{e.name}' differs from {old.where}; keeping the first")
    return result


# ---------------------------------------------------------------------------------------------
# Images


def name_color(name: str) -> tuple[int, int, int]:
    h = int(hashlib.sha1(name.encode()).hexdigest()[:8], 16)
    hue = (h % 360) / 360.0
    sat = 0.55 + (h >> 9) % 30 / 100.0
    light = 0.55 + (h >> 15) % 15 / 100.0
    r, g, b = colorsys.hls_to_rgb(hue, light, sat)
    return int(r * 255), int(g * 255), int(b * 255)


def parse_color(text: str) -> tuple[int, int, int]:
    return int(text[1:3], 16), int(text[3:5], 16), int(text[5:7], 16)


def hexcolor(c: tuple[int, int, int]) -> str:
    return "#%02x%02x%02x" % c


PREFIXES = ("KOV_", "MC_MC_", "MC_", "V2_", "RFM_", "DVP_", "DV_", "SV_", "FTB_")


def default_label(name: str) -> str:
    stem = os.path.splitext(os.path.basename(name))[0]
    for p in PREFIXES:
        if stem.startswith(p) and len(stem) > len(p):
            stem = stem[len(p):]
            break
    return re.sub(r"[_\-]+", " ", stem).strip()


def wrap_label(text: str, max_lines: int = 3) -> list[str]:
    words = text.split()
    if not words:
        return [""]
    best = [" ".join(words)]
    for n in range(2, min(max_lines, len(words)) + 1):
        # Greedy wrap to about len/n characters a line.
        target = max(1, len(text) // n)
        lines, cur = [], ""
        for w in words:
            if cur and len(cur) + 1 + len(w) > target and len(lines) < n - 1:
                lines.append(cur)
                cur = w
            else:
                cur = f"{cur} {w}" if cur else w
        lines.append(cur)
        if max(map(len, lines)) < max(map(len, best)):
            best = lines
    return best


def placeholder_svg(name: str, w: int, h: int, color: str | None, label: str | None) -> str:
    fill = parse_color(color) if color else name_color(name)
    dark = tuple(int(c * 0.6) for c in fill)
    lum = 0.299 * fill[0] + 0.587 * fill[1] + 0.114 * fill[2]
    ink, halo = ("#1b1b2f", "#ffffff") if lum > 150 else ("#ffffff", "#1b1b2f")
    text = label if label is not None else default_label(name)
    background = w >= 900 and h >= 600
    sw = max(1.0, min(w, h) * 0.04)
    if background:
        sw = 4.0
        shape = (f'<rect width="{w}" height="{h}" fill="{hexcolor(fill)}"/>'
                 f'<rect x="{sw}" y="{sw}" width="{w - 2 * sw}" height="{h - 2 * sw}" '
                 f'fill="none" stroke="{hexcolor(dark)}" stroke-width="{2 * sw}"/>')
    else:
        r = min(w, h) * 0.22
        shape = (f'<rect x="{sw / 2}" y="{sw / 2}" width="{w - sw}" height="{h - sw}" '
                 f'rx="{r}" fill="{hexcolor(fill)}" stroke="{hexcolor(dark)}" '
                 f'stroke-width="{sw}"/>')
    lines = wrap_label(text)
    longest = max(1, max(len(x) for x in lines))
    size = min((h * 0.8) / (len(lines) * 1.15), (w * 0.9) / (longest * 0.62))
    size = max(4.0, min(size, 72.0))
    parts = []
    y0 = h / 2 - (len(lines) - 1) * size * 1.15 / 2
    for i, line in enumerate(lines):
        y = y0 + i * size * 1.15
        parts.append(
            f'<text x="{w / 2}" y="{y}" font-family="DejaVu Sans, sans-serif" '
            f'font-weight="bold" font-size="{size:.1f}" text-anchor="middle" '
            f'dominant-baseline="central" fill="{ink}" stroke="{halo}" '
            f'stroke-width="{size / 8:.2f}" paint-order="stroke">{escape(line)}</text>')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">{shape}{"".join(parts)}</svg>')


def derive_svg(text: str, w: int, h: int, recolor: str | None, crop: str | None,
               tile: str | None) -> str:
    """One drawing in several looks: recolor= swaps the key colours #ff00ff and #00ffff,
    crop= shows a part of the drawing (x,y,w,h in its own units), tile= puts a rounded tile
    of that colour behind it."""
    if recolor:
        colors = recolor.split(",")
        text = re.sub("#ff00ff", colors[0], text, flags=re.I)
        if len(colors) > 1:
            text = re.sub("#00ffff", colors[1], text, flags=re.I)
    if not crop and not tile:
        return text
    root = re.search(r"<svg\b[^>]*>", text, re.S)
    end = text.rfind("</svg>")
    if not root or end < root.end():
        raise RuntimeError("art is not an svg document")
    inner = text[root.end():end]
    if crop:
        x, y, cw, ch = (float(v) for v in crop.split(","))
    else:
        vb = re.search(r'viewBox="([^"]+)"', root.group(0))
        x, y, cw, ch = (float(v) for v in (vb.group(1).replace(",", " ").split() if vb
                                             else (0, 0, w, h)))
    back = ""
    if tile:
        # The tile fills the whole image: widen the crop to the image's proportions.
        if cw / ch < w / h:
            grow = ch * w / h - cw
            x, cw = x - grow / 2, cw + grow
        else:
            grow = cw * h / w - ch
            y, ch = y - grow / 2, ch + grow
        r = min(cw, ch) * 0.2
        sw = min(cw, ch) * 0.04
        back = (f'<rect x="{x + sw / 2}" y="{y + sw / 2}" width="{cw - sw}" height="{ch - sw}" '
                f'rx="{r}" fill="{tile}" stroke="#ffffff" stroke-width="{sw}"/>')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            f'width="{w}" height="{h}" viewBox="{x} {y} {cw} {ch}">{back}{inner}</svg>')


def make_image(job: dict, out: str) -> None:
    w, h = job["w"], job["h"]  # design size: the drawing's proportions
    scale = job.get("scale", 1)
    cmd = ["rsvg-convert", "-w", str(w * scale), "-h", str(h * scale), "-f", "png", "-o", out]
    if job.get("art") and any(job.get(k) for k in ("recolor", "crop", "tile")):
        with open(job["art"], encoding="utf-8") as f:
            svg = derive_svg(f.read(), w, h, job.get("recolor"), job.get("crop"), job.get("tile"))
        run(cmd, input_bytes=svg.encode())
    elif job.get("art"):
        run(cmd + [job["art"]])
    else:
        svg = placeholder_svg(job["name"], w, h, job.get("color"), job.get("label"))
        run(cmd, input_bytes=svg.encode())


# ---------------------------------------------------------------------------------------------
# Sounds: each preset is a list of sox effect/synth arguments after "sox -n -r 44100 -c N".

RATE = 44100


# Each entry: (channels the synth makes, "synth ... effects ..."); mixed down to mono.
SOUND_PRESETS: dict[str, tuple[int, str]] = {
    "tap": (1, "synth 0.07 sine 1400:700 fade 0 0.07 0.06 gain -4"),
    "button": (2, "synth 0.18 sine 880 sine 1320 delay 0 0.05 remix - fade 0 0.18 0.12 gain -3"),
    "pick": (1, "synth 0.16 sine 450:1100 fade 0.005 0.16 0.08 gain -4"),
    "panel_in": (1, "synth 0.45 pinknoise fade q 0.3 0.45 0.15 sinc 300-2500 gain -2"),
    "panel_out": (1, "synth 0.4 pinknoise fade q 0.05 0.4 0.3 sinc 200-1800 gain -2"),
    "sparkle": (4, "synth 0.7 pluck E6 pluck G6 pluck B6 pluck E7 delay 0 0.07 0.14 0.21 "
                   "remix - fade 0 0.7 0.4 reverb 30 gain -3"),
    "success": (4, "synth 1.1 pluck C5 pluck E5 pluck G5 pluck C6 delay 0 0.12 0.24 0.36 "
                   "remix - fade 0 1.1 0.5 reverb 40 gain -3"),
    "fanfare": (4, "synth 1.6 square C5 square E5 square G5 square C6 delay 0 0.15 0.3 0.45 "
                   "remix - lowpass 3000 fade 0 1.6 0.8 reverb 40 gain -3"),
    "fix": (2, "synth 0.6 pluck G5 pluck C6 delay 0 0.12 remix - fade 0 0.6 0.3 gain -3"),
    "swish": (1, "synth 0.3 whitenoise fade q 0.08 0.3 0.2 sinc 1500-6000 gain -6"),
    "whoosh": (1, "synth 0.5 brownnoise fade q 0.2 0.5 0.3 sinc 100-1200 gain 0"),
    "rub": (1, "synth 0.75 pinknoise sinc 400-2500 tremolo 9 85 fade 0.05 0.75 0.15 gain -4"),
    "brush": (1, "synth 0.5 whitenoise sinc 2000-7000 tremolo 6 90 fade 0.03 0.5 0.1 gain -8"),
    "cream": (1, "synth 1.5 brownnoise sinc 200-900 tremolo 5 70 fade 0.05 1.5 0.3 gain -2"),
    "water": (1, "synth 3.3 brownnoise sinc 300-3000 tremolo 7 50 fade 0.1 3.3 0.4 gain -3"),
    "pour": (1, "synth 1.5 pinknoise sinc 400-2200 tremolo 13 40 fade 0.1 1.5 0.4 gain -4"),
    "shower": (1, "synth 2.0 whitenoise sinc 800-6000 tremolo 17 30 fade 0.2 2.0 0.4 gain -8"),
    "spray": (1, "synth 0.7 whitenoise sinc 3000-9000 fade 0.02 0.7 0.2 gain -8"),
    "steam": (1, "synth 1.5 whitenoise sinc 1000-5000 fade 0.3 1.5 0.5 gain -10"),
    "pop": (1, "synth 0.09 sine 250:1000 fade 0 0.09 0.06 gain -2"),
    "click": (1, "synth 0.05 square 2200 fade 0 0.05 0.035 gain -10"),
    "tick": (1, "synth 0.04 sine 2400 fade 0 0.04 0.025 pad 0 0.46 repeat 3 gain -4"),
    "cut": (1, "synth 0.12 whitenoise sinc 3000-8000 fade 0 0.12 0.1 gain -6"),
    "beep": (1, "synth 0.18 sine 1760 fade 0.005 0.18 0.02 gain -8"),
    "scan": (2, "synth 0.25 sine 1568 sine 2093 delay 0 0.1 remix - fade 0 0.25 0.03 gain -8"),
    "coin": (2, "synth 0.45 square 988 square 1319 delay 0 0.08 remix - lowpass 5000 "
                "fade 0 0.45 0.3 gain -12"),
    "register": (3, "synth 0.9 whitenoise pluck A5 pluck E6 delay 0 0.45 0.55 remix 1v0.15,2,3 "
                    "fade 0 0.9 0.3 gain -4"),
    "fry": (1, "synth 2.0 whitenoise sinc 1500-7000 tremolo 31 95 fade 0.2 2.0 0.3 gain -8"),
    "hammer": (2, "synth 0.2 sine 180:50 brownnoise remix 1,2v0.4 fade 0 0.2 0.15 gain 0"),
    "drink": (1, "synth 0.14 sine 300:600 fade 0 0.14 0.06 pad 0 0.1 repeat 2 gain -2"),
    "eat": (1, "synth 0.1 brownnoise sinc 500-4000 fade 0 0.1 0.07 pad 0 0.12 repeat 2 gain 0"),
    "door": (2, "synth 1.2 pluck E5 pluck C5 delay 0 0.35 remix - fade 0 1.2 0.5 reverb 30 "
                "gain -3"),
    "wrong": (1, "synth 0.4 square 220:150 lowpass 1200 fade 0 0.4 0.1 gain -10"),
    "magic": (4, "synth 1.2 pluck C6 pluck E6 pluck G6 pluck C7 delay 0 0.1 0.2 0.3 "
                 "remix - tremolo 12 40 fade 0 1.2 0.6 reverb 60 gain -3"),
    "clink": (2, "synth 0.5 pluck A6 pluck E7 delay 0 0.04 remix - fade 0 0.5 0.35 gain -4"),
    "weld": (1, "synth 1.0 whitenoise sinc 2500-9000 tremolo 47 95 fade 0.02 1.0 0.2 gain -8"),
    "oven": (2, "synth 0.5 square 2000 sine 120 remix 1v0.3,2v0.6 fade 0 0.5 0.3 gain -8"),
    "print": (1, "synth 1.5 square 600 tremolo 40 90 lowpass 2000 fade 0 1.5 0.1 gain -8"),
    "scroll": (1, "synth 0.02 square 1800 fade 0 0.02 0.015 pad 0 0.04 repeat 4 gain -12"),
    "star": (3, "synth 0.8 pluck G6 pluck D7 pluck G7 delay 0 0.09 0.18 remix - "
                "fade 0 0.8 0.4 reverb 40 gain -3"),
    "pluck": (1, "synth 0.25 sine 600:300 fade 0 0.25 0.2 gain -4"),
    "music": (0, ""),  # written by music_wav() below
}


def music_wav(path: str) -> None:
    """A cheerful 24-second loop: a melody over bass and chords in C major at 120 bpm."""
    rate = 22050
    beat = 0.5
    # Chords for 12 bars of 4 beats, repeated melody phrases.
    chords = ["C", "G", "Am", "F"] * 3
    notes = {"C": [60, 64, 67], "G": [55, 59, 62], "Am": [57, 60, 64], "F": [53, 57, 60]}
    melody_a = [72, 74, 76, 72, 76, 77, 79, None, 79, 81, 79, 77, 76, 72, 74, None]
    melody_b = [76, 76, 74, 72, 74, 76, 72, 69, 72, 74, 76, 79, 77, 76, 74, 72]
    melody = (melody_a + melody_b + melody_a)  # 48 half-beats? no: 48 eighths = 24 beats
    total_beats = len(chords) * 4
    n = int(total_beats * beat * rate)
    buf = [0.0] * n

    def freq(m):
        return 440.0 * 2 ** ((m - 69) / 12)

    def add_note(start, dur, f, amp, shape):
        s0 = int(start * rate)
        ln = int(dur * rate)
        for i in range(ln):
            j = s0 + i
            if j >= n:
                break
            t = i / rate
            env = min(1.0, t / 0.01) * math.exp(-3.0 * t / dur)
            ph = f * t
            if shape == "tri":
                v = 4 * abs(ph - math.floor(ph + 0.5)) - 1
            elif shape == "sq":
                v = 0.6 if (ph % 1.0) < 0.5 else -0.6
            else:
                v = math.sin(2 * math.pi * ph)
            buf[j] += amp * env * v

    for bar, ch in enumerate(chords):
        t0 = bar * 4 * beat
        root = notes[ch][0] - 12
        for b in range(4):
            add_note(t0 + b * beat, beat * 0.9, freq(root if b % 2 == 0 else root + 7), 0.22, "tri")
            for m in notes[ch]:
                if b % 2 == 1:
                    add_note(t0 + b * beat, beat * 0.5, freq(m), 0.05, "sq")
    eighth = beat  # one melody note a beat
    for i, m in enumerate(melody):
        if m is not None:
            add_note(i * eighth, eighth * 0.95, freq(m), 0.22, "sine")
            add_note(i * eighth, eighth * 0.6, freq(m + 12), 0.04, "sine")
    # Soft hi-hat on the off beats.
    rnd = random.Random(7)
    for b in range(total_beats):
        s0 = int((b + 0.5) * beat * rate)
        for i in range(int(0.03 * rate)):
            if s0 + i < n:
                buf[s0 + i] += 0.05 * (rnd.random() * 2 - 1) * (1 - i / (0.03 * rate))
    peak = max(1e-6, max(abs(x) for x in buf))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(x / peak * 0.8 * 32767)) for x in buf))


def loop_synth(synth: str, preroll: float, crossfade: float) -> tuple[str, float]:
    """A preset's sox arguments made into the body of a loop: no fades, `preroll` seconds
    more at the start (the filters settle there; trimmed off) and `crossfade` seconds more
    at the end (faded into the loop's head). Returns the arguments and the loop length."""
    m = re.match(r"synth (\d+(?:\.\d+)?) ", synth)
    if not m:
        raise RuntimeError("a looped preset starts with 'synth SECONDS'")
    length = float(m.group(1))
    body = f"synth {preroll + length + crossfade:g} " + synth[m.end():]
    body = re.sub(r" fade( [qhtlp])?( \d+(\.\d+)?){1,3}", "", body)
    return f"{body} trim {preroll:g}", length


def make_sound(job: dict, out: str) -> None:
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "a.wav")
        preset = job["preset"]
        if preset == "music":
            raw = os.path.join(tmp, "raw.wav")
            music_wav(raw)
            run(["sox", raw, "-r", str(RATE), "-c", "1", "-b", "16", wav, "reverb", "20",
                 "norm", "-2"])
            encode_mp3(wav, out, music=True)
            return
        channels, synth = SOUND_PRESETS[preset]
        # The trailing gain of a preset only keeps sox from clipping: the level is set by the
        # loudness normalisation below.
        synth = re.sub(r"gain (-?\d+)$", "norm -3", synth)
        length = crossfade = 0.0
        if job.get("loop"):
            crossfade = min(0.15, float(synth.split()[1]) / 3)
            synth, length = loop_synth(synth, 0.1, crossfade)
        # -R: the same noise every run, so that a sound and its figures are repeatable.
        run(["sox", "-R", "-r", str(RATE), "-c", str(channels), "-n", "-r", str(RATE), "-c", "1",
             "-b", "16", wav] + shlex.split(synth))
        rate, x = sound_kit.read_wav(wav)
        if job.get("loop"):
            x = sound_kit.seamless_loop(x, round(length * rate), round(crossfade * rate),
                                        round(0.02 * rate))
        encode_normalised(x, rate, wav, out)


def encode_normalised(x: list[float], rate: int, wav: str, out: str) -> None:
    """Encodes an effect or a voice at the loudness target as it decodes: the encoder trims
    a little treble, so the level is measured again on the decoded file and set once more."""
    target = sound_kit.EFFECT_TARGET
    for _ in range(2):
        sound_kit.write_wav(wav, rate, sound_kit.normalise(x, rate, target))
        encode_mp3(wav, out)
        decoded = wav + ".decoded.wav"
        run(["lame", "--quiet", "--decode", out, decoded])
        decoded_rate, y = sound_kit.read_wav(decoded)
        error = sound_kit.loudness(y, decoded_rate)[1] - sound_kit.EFFECT_TARGET
        if abs(error) < 0.2:
            return
        target -= error


def encode_mp3(wav: str, out: str, music: bool = False) -> None:
    # lame writes the encoder delay and padding into its header; the game's decoder
    # (mpg123 in SDL_mixer) drops them, so a loop decodes to exactly its samples.
    run(["lame", "--quiet", "--noreplaygain", "-m", "m", "-b", "128" if music else "96",
         wav, out])


# The praise voices: a clear, natural female voice, a little slower than its default pace.
VOICE_SCHEME = "(voice_cmu_us_slt_arctic_hts)"
VOICE_STRETCH = 1.1


def make_voice(job: dict, out: str) -> None:
    with tempfile.TemporaryDirectory() as tmp:
        text = os.path.join(tmp, "text.txt")
        raw = os.path.join(tmp, "raw.wav")
        wav = os.path.join(tmp, "a.wav")
        with open(text, "w", encoding="utf-8") as f:
            f.write(job["text"] + "\n")
        run(["text2wave", "-eval", VOICE_SCHEME,
             "-eval", f"(Parameter.set 'Duration_Stretch {VOICE_STRETCH})", "-o", raw, text])
        # Festival leaves a little silence around the words: trim it to 50 ms before and
        # 100 ms after, as the praise follows the child's action at once.
        run(["sox", raw, "-r", str(RATE), "-c", "1", "-b", "16", wav, "silence", "1", "0.01",
             "0.3%", "reverse", "silence", "1", "0.01", "0.3%", "reverse", "pad", "0.05",
             "0.1"])
        rate, x = sound_kit.read_wav(wav)
        encode_normalised(x, rate, wav, out)


# ---------------------------------------------------------------------------------------------
# Particles: plist dictionaries in the usual particle-editor layout.

GRAVITY, RADIAL = 0, 1
BLEND_ADD = (770, 1)  # src alpha, one
BLEND_NORMAL = (770, 771)  # src alpha, one minus src alpha

# Each preset: overrides of the base values below.
PARTICLE_BASE = dict(
    maxParticles=50, duration=0.2, emitterType=GRAVITY, particleLifespan=1.0,
    particleLifespanVariance=0.3, angle=90, angleVariance=180, speed=200, speedVariance=80,
    gravityx=0, gravityy=-200, radialAcceleration=0, radialAccelVariance=0,
    tangentialAcceleration=0, tangentialAccelVariance=0, sourcePositionVariancex=0,
    sourcePositionVariancey=0, maxRadius=0, maxRadiusVariance=0, minRadius=0,
    minRadiusVariance=0, rotatePerSecond=0, rotatePerSecondVariance=0,
    startParticleSize=32, startParticleSizeVariance=10, finishParticleSize=8,
    finishParticleSizeVariance=4, rotationStart=0, rotationStartVariance=180, rotationEnd=0,
    rotationEndVariance=360, start=(1, 1, 1, 1), startVar=(0, 0, 0, 0), finish=(1, 1, 1, 0),
    finishVar=(0, 0, 0, 0), blend=BLEND_ADD, texture="particle_star.png")

PARTICLE_PRESETS: dict[str, dict] = {
    # A short burst of golden sparkles and stars, falling a little.
    "sparkles": dict(maxParticles=70, duration=0.15, particleLifespan=1.1, speed=260,
                     startParticleSize=36, finishParticleSize=10,
                     start=(1, 0.8, 0.15, 1), startVar=(0, 0.2, 0.15, 0),
                     finish=(1, 0.95, 0.6, 0), blend=BLEND_NORMAL),
    "stars": dict(maxParticles=40, duration=0.15, particleLifespan=1.2, speed=220,
                  startParticleSize=48, finishParticleSize=14, gravityy=-150,
                  start=(1, 0.75, 0.2, 1), startVar=(0, 0.25, 0.3, 0),
                  finish=(1, 0.9, 0.5, 0), rotatePerSecond=180, rotatePerSecondVariance=90,
                  blend=BLEND_NORMAL),
    # Stars all over the screen: the emitter covers the whole design area around its node.
    "fullscreen_stars": dict(maxParticles=180, duration=0.6, particleLifespan=1.6,
                             speed=60, speedVariance=40, gravityy=-40,
                             sourcePositionVariancex=520, sourcePositionVariancey=390,
                             startParticleSize=56, startParticleSizeVariance=20,
                             finishParticleSize=12, start=(0.75, 0.6, 0.55, 1),
                             startVar=(0.25, 0.4, 0.45, 0), finish=(1, 1, 1, 0),
                             blend=BLEND_NORMAL),
    "confetti": dict(maxParticles=120, duration=0.3, particleLifespan=2.0, speed=320,
                     angleVariance=60, gravityy=-350, startParticleSize=20,
                     finishParticleSize=18, texture="particle_square.png",
                     start=(0.6, 0.5, 0.5, 1), startVar=(0.4, 0.5, 0.5, 0),
                     finish=(0.6, 0.5, 0.5, 0.8), finishVar=(0.4, 0.5, 0.5, 0),
                     rotatePerSecond=360, rotatePerSecondVariance=180, blend=BLEND_NORMAL),
    "dust": dict(maxParticles=30, duration=0.3, particleLifespan=0.9, speed=70,
                 speedVariance=40, gravityy=20, startParticleSize=40,
                 finishParticleSize=80, texture="particle_soft.png",
                 start=(0.65, 0.55, 0.45, 0.7), startVar=(0.1, 0.1, 0.1, 0.2),
                 finish=(0.75, 0.7, 0.6, 0), blend=BLEND_NORMAL),
    "powder": dict(maxParticles=40, duration=0.3, particleLifespan=1.0, speed=90,
                   gravityy=-20, startParticleSize=36, finishParticleSize=70,
                   texture="particle_soft.png", start=(1, 0.9, 0.95, 0.8),
                   startVar=(0, 0.1, 0.05, 0.2), finish=(1, 0.95, 1, 0),
                   blend=BLEND_NORMAL),
    # A pour of two seconds (the bottle, the jug, the bowl): a stream that stops by itself.
    # The drops live as long as they take to fall from the spout to the water in the bowl.
    "water": dict(maxParticles=160, duration=2.0, particleLifespan=0.58,
                  particleLifespanVariance=0.05, angle=270,
                  angleVariance=12, speed=160, speedVariance=50, gravityy=-500,
                  startParticleSize=18, finishParticleSize=10, texture="particle_drop.png",
                  start=(0.4, 0.7, 1, 0.9), startVar=(0.1, 0.1, 0, 0.1),
                  finish=(0.6, 0.85, 1, 0.2), rotationStartVariance=0, rotationEndVariance=0,
                  blend=BLEND_NORMAL),
    "liquid": dict(maxParticles=160, duration=2.0, particleLifespan=0.7, angle=270,
                   angleVariance=6, speed=150, speedVariance=30, gravityy=-500,
                   startParticleSize=20, finishParticleSize=14, texture="particle_drop.png",
                   start=(1, 0.45, 0.65, 0.95), startVar=(0, 0.1, 0.1, 0),
                   finish=(1, 0.6, 0.75, 0.4), rotationStartVariance=0,
                   rotationEndVariance=0, blend=BLEND_NORMAL),
    "shower": dict(maxParticles=120, duration=-1, particleLifespan=0.9, angle=270,
                   angleVariance=25, speed=220, speedVariance=60, gravityy=-400,
                   startParticleSize=14, finishParticleSize=8, texture="particle_drop.png",
                   start=(0.55, 0.8, 1, 0.9), finish=(0.8, 0.9, 1, 0.1),
                   rotationStartVariance=0, rotationEndVariance=0, blend=BLEND_NORMAL),
    "steam": dict(maxParticles=40, duration=-1, particleLifespan=1.6, angle=90,
                  angleVariance=20, speed=50, speedVariance=20, gravityy=15,
                  startParticleSize=40, finishParticleSize=110, texture="particle_soft.png",
                  start=(1, 1, 1, 0.6), finish=(1, 1, 1, 0), sourcePositionVariancex=20,
                  blend=BLEND_NORMAL),
    "smoke": dict(maxParticles=40, duration=-1, particleLifespan=2.0, angle=90,
                  angleVariance=15, speed=45, speedVariance=15, gravityy=10,
                  startParticleSize=50, finishParticleSize=130, texture="particle_soft.png",
                  start=(0.6, 0.6, 0.6, 0.5), finish=(0.8, 0.8, 0.8, 0),
                  sourcePositionVariancex=30, blend=BLEND_NORMAL),
    # Boiling oil: little golden bubbles popping up around the pan's middle.
    "oil": dict(maxParticles=40, duration=-1, particleLifespan=0.6, angle=90, angleVariance=50,
                speed=40, speedVariance=20, gravityy=-60, startParticleSize=22,
                finishParticleSize=4, texture="particle_bubble.png",
                sourcePositionVariancex=70, sourcePositionVariancey=15,
                start=(1, 0.8, 0.3, 0.9), finish=(1, 0.9, 0.5, 0),
                rotationStartVariance=0, rotationEndVariance=0, blend=BLEND_NORMAL),
    "oil_pour": dict(maxParticles=60, duration=-1, particleLifespan=0.6, angle=270,
                     angleVariance=4, speed=140, speedVariance=20, gravityy=-500,
                     startParticleSize=20, finishParticleSize=16,
                     texture="particle_drop.png", start=(1, 0.78, 0.2, 0.95),
                     finish=(1, 0.85, 0.3, 0.6), rotationStartVariance=0,
                     rotationEndVariance=0, blend=BLEND_NORMAL),
    "bubbles": dict(maxParticles=40, duration=0.5, particleLifespan=1.5, angle=90,
                    angleVariance=40, speed=80, speedVariance=30, gravityy=30,
                    startParticleSize=30, startParticleSizeVariance=14, finishParticleSize=40,
                    texture="particle_bubble.png", start=(0.8, 0.95, 1, 0.9),
                    finish=(0.9, 1, 1, 0), rotationStartVariance=0, rotationEndVariance=0,
                    blend=BLEND_NORMAL),
    # Welding sparks: fast orange specks falling, continuous.
    "sparks": dict(maxParticles=80, duration=-1, particleLifespan=0.5, angle=90,
                   angleVariance=70, speed=260, speedVariance=80, gravityy=-700,
                   startParticleSize=10, finishParticleSize=2, texture="particle_dot.png",
                   start=(1, 0.7, 0.2, 1), startVar=(0, 0.2, 0.2, 0), finish=(1, 0.3, 0, 0)),
    # Swirling pink magic around a point.
    "magic": dict(maxParticles=60, duration=0.8, emitterType=RADIAL, particleLifespan=1.0,
                  maxRadius=90, maxRadiusVariance=20, minRadius=0, rotatePerSecond=240,
                  rotatePerSecondVariance=60, startParticleSize=30, finishParticleSize=6,
                  start=(1, 0.5, 0.9, 1), startVar=(0, 0.3, 0.1, 0), finish=(0.8, 0.6, 1, 0)),
    # A small poof, e.g. where a pimple appears or goes.
    "poof": dict(maxParticles=20, duration=0.1, particleLifespan=0.5, speed=80,
                 speedVariance=30, gravityy=0, startParticleSize=20, finishParticleSize=36,
                 texture="particle_soft.png", start=(1, 0.95, 0.8, 0.9),
                 finish=(1, 1, 1, 0), blend=BLEND_NORMAL),
}


def particle_plist(preset: str) -> str:
    p = dict(PARTICLE_BASE)
    p.update(PARTICLE_PRESETS[preset])
    items = []

    def add(key, value):
        if isinstance(value, str):
            items.append(f"\t<key>{key}</key>\n\t<string>{escape(value)}</string>")
        elif isinstance(value, int) and key in ("maxParticles", "emitterType",
                                                "blendFuncSource", "blendFuncDestination"):
            items.append(f"\t<key>{key}</key>\n\t<integer>{value}</integer>")
        else:
            items.append(f"\t<key>{key}</key>\n\t<real>{float(value):g}</real>")

    colors = {"start": "startColor", "startVar": "startColorVariance",
              "finish": "finishColor", "finishVar": "finishColorVariance"}
    flat = {}
    for k, v in p.items():
        if k in colors:
            for comp, x in zip(("Red", "Green", "Blue", "Alpha"), v):
                flat[colors[k] + comp] = x
        elif k == "blend":
            flat["blendFuncSource"], flat["blendFuncDestination"] = v
        elif k == "texture":
            flat["textureFileName"] = v
        else:
            flat[k] = v
    # A burst (a finite duration) emits all its particles within that time; an endless
    # emitter keeps maxParticles alive.
    if p["duration"] > 0:
        flat["emissionRate"] = round(p["maxParticles"] / p["duration"], 2)
    else:
        flat["emissionRate"] = round(p["maxParticles"] / p["particleLifespan"], 2)
    flat["sourcePositionx"] = 0
    flat["sourcePositiony"] = 0
    flat["configName"] = preset
    for k in sorted(flat):
        add(k, flat[k])
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
            '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            '<plist version="1.0">\n<dict>\n' + "\n".join(items) + "\n</dict>\n</plist>\n")


def particle_textures(presets) -> set[str]:
    return {dict(PARTICLE_BASE, **PARTICLE_PRESETS[p])["texture"] for p in presets}


def make_particle(job: dict, out: str) -> None:
    with open(out, "w", encoding="utf-8") as f:
        f.write(particle_plist(job["preset"]))


# ---------------------------------------------------------------------------------------------
# Fonts

FONT_SOURCES = {
    "comic-neue": ["/usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf",
                   "/usr/share/fonts/truetype/comic-neue/ComicNeue-Bold.ttf",
                   "/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf"],
    "dseg7": ["/usr/share/fonts/truetype/dseg/DSEG7Classic-Bold.ttf",
              "/usr/share/fonts/truetype/dseg/DSEG7Classic-Regular.ttf"],
}


def make_font(job: dict, out: str) -> None:
    for src in FONT_SOURCES[job["source"]]:
        if os.path.isfile(src):
            shutil.copyfile(src, out)
            return
    raise RuntimeError(f"no font file for {job['source']} (install the Debian font package: "
                       f"tools/deps.sh)")


# ---------------------------------------------------------------------------------------------
# Running jobs


def run(cmd: list[str], input_bytes: bytes | None = None) -> None:
    p = subprocess.run(cmd, input=input_bytes, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if p.returncode != 0:
        raise RuntimeError(f"{' '.join(shlex.quote(c) for c in cmd)} failed: "
                           f"{p.stderr.decode(errors='replace').strip()}")


MAKERS = {"image": make_image, "sound": make_sound, "voice": make_voice,
          "particle": make_particle, "font": make_font}


def job_for(e: Entry) -> dict:
    job = {"kind": e.kind, "name": e.name}
    if e.kind == "image":
        w, h = map(int, SIZE_RE.match(e.args[0]).groups())
        job.update(w=w, h=h, color=e.opts.get("color"), label=e.opts.get("label"),
                   recolor=e.opts.get("recolor"), crop=e.opts.get("crop"),
                   tile=e.opts.get("tile"))
        if "art" in e.opts:
            job["art"] = os.path.normpath(os.path.join(e.base, e.opts["art"]))
    elif e.kind == "voice":
        job["text"] = e.args[0]
    elif e.kind == "font":
        job["source"] = e.args[0]
    elif e.kind == "sound":
        job["preset"] = e.args[0]
        job["loop"] = e.args[1:] == ["loop"]
    else:
        job["preset"] = e.args[0]
    return job


def job_key(job: dict, generator_hash: str) -> str:
    h = hashlib.sha1(generator_hash.encode())
    h.update(json.dumps({k: v for k, v in job.items() if k != "art"}, sort_keys=True).encode())
    if job["kind"] in ("sound", "voice"):
        with open(sound_kit.__file__, "rb") as f:
            h.update(f.read())
    if job.get("art"):
        with open(job["art"], "rb") as f:
            h.update(f.read())
    return h.hexdigest()


def execute(job: dict, out_dir: str) -> str:
    out = os.path.join(out_dir, job["name"])
    os.makedirs(os.path.dirname(out), exist_ok=True)
    root, ext = os.path.splitext(out)
    tmp = f"{root}.tmp{os.getpid()}{ext}"
    try:
        MAKERS[job["kind"]](job, tmp)
        if os.path.getsize(tmp) == 0:
            raise RuntimeError("empty output")
        os.replace(tmp, out)
    finally:
        if os.path.exists(tmp):
            os.unlink(tmp)
    return job["name"]


def self_test() -> int:
    """Generates one asset of each kind from a made-up tree, checks what came out, and that a
    second run redoes only what changed."""
    import io
    import contextlib
    import plistlib
    problems = []
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "assets", "art"))
        os.makedirs(os.path.join(root, "levels", "shop", "assets"))
        with open(os.path.join(root, "assets", "art", "dot.svg"), "w") as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">'
                    '<circle cx="5" cy="5" r="5" fill="#ff00ff"/></svg>')
        with open(os.path.join(root, "assets", "manifest.txt"), "w") as f:
            f.write('image "particle_star.png" 16x16 art=art/dot.svg\n'
                    'image "box.png" 40x30 color=#3366ff label="a box"  # a placeholder\n'
                    'sound "tap.mp3" tap\nvoice "hi.mp3" "Hello!"\n'
                    'font "fonts/Marker Felt.ttf" comic-neue\n')
        with open(os.path.join(root, "levels", "shop", "assets", "manifest.txt"), "w") as f:
            f.write('image "dot.png" 12x10 art=../../../assets/art/dot.svg recolor=#00ff00\n'
                    'particle "p.plist" sparkles\n'
                    'image "box.png" 40x30 color=#3366ff label="a box"\n')
        out = os.path.join(root, "out")

        def generate() -> str:
            buf = io.StringIO()
            with contextlib.redirect_stdout(buf):
                rc = main(["--root", root, "--out", out, "--jobs", "2"])
            if rc != 0:
                problems.append(f"run failed with {rc}")
            return buf.getvalue()

        ran = generate()
        if "10 of 10 generated" not in ran:  # the three images twice, at 1x and 2x
            problems.append(f"first run: {ran.strip()}")
        for name, size in (("particle_star.png", (16, 16)), ("box.png", (40, 30)),
                           ("dot.png", (12, 10)), ("2x/particle_star.png", (32, 32)),
                           ("2x/box.png", (80, 60)), ("2x/dot.png", (24, 20))):
            with open(os.path.join(out, name), "rb") as f:
                head = f.read(24)
            if head[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack(">II", head[16:24]) != size:
                problems.append(f"{name} is not a {size} PNG")
        for name in ("tap.mp3", "hi.mp3"):
            with open(os.path.join(out, name), "rb") as f:
                head = f.read(3)
            if not (head == b"ID3" or (head[0] == 0xFF and head[1] & 0xE0 == 0xE0)):
                problems.append(f"{name} is not an MP3")
        with open(os.path.join(out, "p.plist"), "rb") as f:
            if plistlib.load(f).get("textureFileName") != "particle_star.png":
                problems.append("p.plist does not name its texture")
        if not os.path.getsize(os.path.join(out, "fonts", "Marker Felt.ttf")):
            problems.append("the font is empty")
        if "0 of 10 generated" not in generate():
            problems.append("an unchanged tree was generated again")
        with open(os.path.join(root, "assets", "art", "dot.svg"), "a") as f:
            f.write("\n")
        ran = generate()
        if "4 of 10 generated" not in ran:  # both images drawn from dot.svg, in both sets
            problems.append(f"after an SVG change: {ran.strip()}")
        # A bad line is reported with its place and stops the run.
        with open(os.path.join(root, "levels", "shop", "assets", "manifest.txt"), "a") as f:
            f.write('sound "x.mp3" no_such_preset\n')
        err = io.StringIO()
        with contextlib.redirect_stderr(err), contextlib.redirect_stdout(io.StringIO()):
            rc = main(["--root", root, "--out", out])
        if rc == 0 or "manifest.txt:4" not in err.getvalue():
            problems.append(f"a bad preset was not reported: {err.getvalue().strip()}")
    for p in problems:
        print(f"self-test: {p}")
    print("self-test " + ("failed" if problems else "passed"))
    return 1 if problems else 0


def main(argv: list[str]) -> int:
    if argv == ["--self-test"]:
        return self_test()
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", default=os.path.dirname(here), help="source tree")
    ap.add_argument("--out", default=None, help="output folder (default ROOT/build/assets)")
    ap.add_argument("--stamp", default=None, help="file touched after a successful run")
    ap.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 2))
    ap.add_argument("--list", action="store_true", help="print the asset names and stop")
    ap.add_argument("--force", action="store_true", help="regenerate everything")
    ap.add_argument("--scales", default="1,2",
                    help="image sets to make: 1 (design size) and 2 (2x/, twice the pixels)")
    args = ap.parse_args(argv)
    try:
        scales = sorted({int(v) for v in args.scales.split(",")})
    except ValueError:
        scales = []
    if not scales or scales[0] != 1 or scales[-1] > 4:
        print(f"error: --scales takes 1 and optionally 2 to 4, not '{args.scales}'",
              file=sys.stderr)
        return 1
    out_dir = os.path.abspath(args.out or os.path.join(args.root, "build", "assets"))
    try:
        entries = collect(args.root)
    except ManifestError as err:
        print(f"error: {err}", file=sys.stderr)
        return 1
    used = {e.args[0] for e in entries.values() if e.kind == "particle"}
    missing = particle_textures(used) - {n for n, e in entries.items() if e.kind == "image"}
    if missing:
        print(f"error: particle textures not in the manifest: {sorted(missing)}",
              file=sys.stderr)
        return 1
    if args.list:
        for name in sorted(entries):
            print(name)
        return 0

    with open(os.path.abspath(__file__), "rb") as f:
        generator_hash = hashlib.sha1(f.read()).hexdigest()
    os.makedirs(out_dir, exist_ok=True)
    cache_path = os.path.join(out_dir, CACHE_FILE)
    try:
        with open(cache_path, encoding="utf-8") as f:
            cache = json.load(f)
    except (OSError, ValueError):
        cache = {}
    jobs = []
    for name, e in sorted(entries.items()):
        jobs.append(job_for(e))
        if e.kind == "image":
            for scale in scales[1:]:
                jobs.append(dict(job_for(e), name=f"{scale}x/{name}", scale=scale))
    todo = []
    for job in jobs:
        name = job["name"]
        key = job_key(job, generator_hash)
        if (not args.force and cache.get(name) == key
                and os.path.isfile(os.path.join(out_dir, name))):
            continue
        todo.append((job, key))

    start = time.monotonic()
    failures = []
    # Slow jobs (music, voices) first so that they overlap with the many small ones.
    order = {"sound": 1, "voice": 1, "image": 2, "particle": 3, "font": 3}
    todo.sort(key=lambda jk: (jk[0].get("preset") != "music", order[jk[0]["kind"]]))
    if todo:
        with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            futures = {pool.submit(execute, job, out_dir): (job, key) for job, key in todo}
            for fut in concurrent.futures.as_completed(futures):
                job, key = futures[fut]
                try:
                    fut.result()
                    cache[job["name"]] = key
                except Exception as err:  # one failed asset must not hide the others
                    failures.append(f"{job['name']}: {err}")
                    cache.pop(job["name"], None)
    with open(cache_path + ".tmp", "w", encoding="utf-8") as f:
        json.dump(cache, f, indent=0, sort_keys=True)
    os.replace(cache_path + ".tmp", cache_path)
    print(f"assets: {len(todo)} of {len(jobs)} generated in "
          f"{time.monotonic() - start:.1f} s into {out_dir}")
    if failures:
        for line in failures:
            print(f"error: {line}", file=sys.stderr)
        return 1
    if args.stamp:
        with open(args.stamp, "w", encoding="utf-8") as f:
            f.write(f"{len(entries)} assets\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
