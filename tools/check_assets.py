#!/usr/bin/env python3
"""Checks that every asset file the game loads by name is listed in a manifest.

Scans the game's C++ sources (app, common, ads, menus, levels) for string literals that end
in .png, .mp3, .plist or .ttf, and the runner scripts for image names. A plain name must be
listed in one of the manifests (assets/manifest.txt, levels/*/assets/manifest.txt); a printf
pattern ("Car-%d.png") must match listed names, and for a single number the listed numbers
must run without a gap. With --assets DIR every listed file must also exist there, not empty,
and the lists of images and sound effects each scene decodes ahead (preload.txt and
effects.txt there) name only listed assets.
Exits 1 and prints one line a problem; --self-test checks the checker on a small tree.
"""
from __future__ import annotations

import argparse
import os
import plistlib
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_assets  # noqa: E402

EXTENSIONS = (".png", ".mp3", ".plist", ".ttf")
SOURCE_DIRS = ("app", "common", "ads", "menus", "levels")
FORMAT_RE = re.compile(r"%(?:0?\d+)?[dis]")
# Runner commands whose file argument is written, not loaded.
OUTPUT_COMMANDS = ("screenshot",)


def cpp_literals(text: str):
    """Yields (line, literal) for each ordinary string literal outside comments."""
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            line += text.count("\n", i, j)
            i = j
        elif c == "'":
            j = i + 1
            while j < n and text[j] != "'" and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        elif c == '"':
            if i > 0 and text[i - 1] == "R":  # raw string: R"delim( ... )delim"
                k = text.find("(", i)
                delim = text[i + 1:k]
                end = text.find(")" + delim + '"', k)
                end = n if end < 0 else end
                yield line, text[k + 1:end]
                line += text.count("\n", i, end)
                i = end + len(delim) + 2
                continue
            j, buf = i + 1, []
            while j < n and text[j] != '"' and text[j] != "\n":
                if text[j] == "\\" and j + 1 < n:
                    buf.append(text[j:j + 2])
                    j += 2
                else:
                    buf.append(text[j])
                    j += 1
            yield line, "".join(buf)
            i = j + 1
        else:
            i += 1


def script_names(text: str):
    """Yields (line, name) for every asset name a runner script refers to (tapnode IMAGE#2,
    expect audio-played "x.mp3", ...)."""
    for no, raw in enumerate(text.splitlines(), 1):
        line = gen_assets.strip_comment(raw).strip()
        if not line:
            continue
        try:
            tokens = gen_assets.shlex.split(line)
        except ValueError:
            continue
        if tokens and tokens[0] not in OUTPUT_COMMANDS:
            for tok in tokens[1:]:
                name = re.sub(r"#\d+$", "", tok)
                if name.endswith(EXTENSIONS):
                    yield no, name


def pattern_problem(pattern: str, names: set[str]) -> str | None:
    fixed = FORMAT_RE.sub("", pattern)
    if fixed in EXTENSIONS:  # "%s.png": built from another name, checked there
        return None
    parts = FORMAT_RE.split(pattern)
    specs = FORMAT_RE.findall(pattern)
    regex = ""
    for k, part in enumerate(parts):
        regex += re.escape(part)
        if k < len(specs):
            regex += "(.+)" if specs[k].endswith("s") else r"(\d+)"
    matches = [m for m in (re.fullmatch(regex, nm) for nm in names) if m]
    if not matches:
        return f"no listed name matches the pattern '{pattern}'"
    if len(specs) == 1 and not specs[0].endswith("s"):
        numbers = sorted({int(m.group(1)) for m in matches})
        gaps = sorted(set(range(numbers[0], numbers[-1] + 1)) - set(numbers))
        if numbers[0] > 1 or gaps:
            missing = ([str(x) for x in range(1, numbers[0])] if numbers[0] > 1 else []) + [
                str(x) for x in gaps]
            return f"'{pattern}' lists {numbers} but not {', '.join(missing)}"
    return None


def check(root: str, assets: str | None) -> list[str]:
    problems: list[str] = []
    try:
        entries = gen_assets.collect(root, warn=lambda _msg: None)
    except gen_assets.ManifestError as err:
        return [f"manifest: {err}"]
    names = set(entries)
    used: list[tuple[str, int, str]] = []
    for d in SOURCE_DIRS:
        for dirpath, _dirs, files in os.walk(os.path.join(root, d)):
            for f in sorted(files):
                if f.endswith((".cpp", ".h", ".hpp", ".cc")):
                    path = os.path.join(dirpath, f)
                    with open(path, encoding="utf-8", errors="replace") as fh:
                        for line, lit in cpp_literals(fh.read()):
                            if lit.endswith(EXTENSIONS):
                                used.append((os.path.relpath(path, root), line, lit))
    scripts = os.path.join(root, "tests", "scripts")
    if os.path.isdir(scripts):
        for f in sorted(os.listdir(scripts)):
            if f.endswith(".txt"):
                path = os.path.join(scripts, f)
                with open(path, encoding="utf-8", errors="replace") as fh:
                    for line, name in script_names(fh.read()):
                        used.append((os.path.relpath(path, root), line, name))
    for path, line, lit in used:
        if FORMAT_RE.search(lit):
            problem = pattern_problem(lit, names)
            if problem:
                problems.append(f"{path}:{line}: {problem}")
        elif lit not in names:
            problems.append(f"{path}:{line}: '{lit}' is not in any manifest")
    if assets:
        for name in sorted(names):
            p = os.path.join(assets, name)
            if not os.path.isfile(p) or os.path.getsize(p) == 0:
                problems.append(f"{name}: listed but not generated in {assets}")
            elif name.endswith(".plist"):
                problems += particle_problems(name, p, names)
            elif name.endswith(".png"):
                with open(p, "rb") as fh:
                    if fh.read(8) != b"\x89PNG\r\n\x1a\n":
                        problems.append(f"{name}: not a PNG file")
        for listed in ("preload.txt", "effects.txt"):
            problems += preload_problems(os.path.join(assets, listed), names)
    return problems


def preload_problems(path: str, names: set[str]) -> list[str]:
    """The lists of images and sound effects each scene decodes ahead name only listed
    assets."""
    if not os.path.isfile(path):
        return []
    label = os.path.basename(path)
    out = []
    with open(path, encoding="utf-8") as fh:
        for number, line in enumerate(fh, 1):
            words = line.rstrip("\r\n").split("\t")
            if not words[0] or words[0].startswith("#"):
                continue
            if not re.fullmatch(r"@?\w+", words[0]):
                out.append(f"{label}:{number}: '{words[0]}' is not a scene name")
                continue
            out += [f"{label}:{number}: '{w}' is not in any manifest"
                    for w in words[1:] if w not in names]
    return out


def particle_problems(name: str, path: str, names: set[str]) -> list[str]:
    """A generated particle description is a plist dictionary that emits something and names
    a texture that is generated too."""
    try:
        with open(path, "rb") as fh:
            d = plistlib.load(fh)
    except Exception as err:  # any parse failure is the finding
        return [f"{name}: not a readable plist ({err})"]
    if not isinstance(d, dict):
        return [f"{name}: not a plist dictionary"]
    out = []
    if not d.get("maxParticles", 0) > 0:
        out.append(f"{name}: maxParticles is not positive")
    if d.get("textureFileName") not in names and not d.get("textureImageData"):
        out.append(f"{name}: texture '{d.get('textureFileName')}' is not generated")
    return out


def self_test() -> int:
    """The checker on a made-up tree: it must find exactly the planted faults."""
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "assets"))
        os.makedirs(os.path.join(root, "levels", "shop", "assets"))
        os.makedirs(os.path.join(root, "menus"))
        os.makedirs(os.path.join(root, "tests", "scripts"))
        with open(os.path.join(root, "assets", "manifest.txt"), "w") as f:
            f.write('image "Car-1.png" 10x10 color=#ff0000 # red car\n'
                    'image "Car-2.png" 10x10\nimage "Car-4.png" 10x10\n'
                    'image "Tool_1.png" 10x10\nimage "Item_1_1.png" 10x10\n'
                    'sound "tap button.mp3" tap\n')
        with open(os.path.join(root, "levels", "shop", "assets", "manifest.txt"), "w") as f:
            f.write('image "Tool_2.png" 10x10\nparticle "a.plist" sparkles\n')
        with open(os.path.join(root, "menus", "m.cpp"), "w") as f:
            f.write('// "commented.png" is not loaded\n'
                    'auto a = "Car-%d.png"; /* "x.png" */ auto b = "tap button.mp3";\n'
                    'auto c = "Tool_%d.png"; auto d = "Item_%d_%d.png"; auto e = "%s.png";\n'
                    'auto f = "a.plist"; auto g = "Missing.png"; char q = \'"\';\n'
                    'auto h = "Nothing_%d.png";\n')
        with open(os.path.join(root, "tests", "scripts", "s.txt"), "w") as f:
            f.write('tapnode Car-1.png#2  # fine\ndragnode Tool_1.png Gone.png\n'
                    'screenshot "shot.png"\nexpect audio-played "tap button.mp3"\n')
        got = check(root, None)
        expected = [
            "menus/m.cpp:2: 'Car-%d.png' lists [1, 2, 4] but not 3",
            "menus/m.cpp:4: 'Missing.png' is not in any manifest",
            "menus/m.cpp:5: no listed name matches the pattern 'Nothing_%d.png'",
            "tests/scripts/s.txt:2: 'Gone.png' is not in any manifest",
        ]
        if got != expected:
            print("self-test failed:\n  got:      " + "\n            ".join(got) +
                  "\n  expected: " + "\n            ".join(expected))
            return 1
        # A manifest fault is reported with its place, not as a crash.
        with open(os.path.join(root, "levels", "shop", "assets", "manifest.txt"), "a") as f:
            f.write('image "Bad.png" 10by10\n')
        got = check(root, None)
        if len(got) != 1 or "manifest.txt:3" not in got[0]:
            print(f"self-test failed on a bad manifest line: {got}")
            return 1
        # Generated files: missing, not a PNG, an unreadable plist, a plist without texture.
        out = os.path.join(root, "out")
        os.makedirs(out)
        with open(os.path.join(root, "assets", "manifest.txt"), "w") as f:
            f.write('image "a.png" 10x10\nimage "b.png" 10x10\nimage "t.png" 4x4\n'
                    'particle "p.plist" sparkles\nparticle "q.plist" sparkles\n')
        with open(os.path.join(root, "levels", "shop", "assets", "manifest.txt"), "w") as f:
            f.write("")
        for d in ("menus", "tests/scripts"):
            for f in os.listdir(os.path.join(root, d)):
                os.unlink(os.path.join(root, d, f))
        with open(os.path.join(out, "b.png"), "wb") as f:
            f.write(b"GIF89a....")
        with open(os.path.join(out, "t.png"), "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
        with open(os.path.join(out, "p.plist"), "w") as f:
            f.write("<plist><dict><key>maxParticles</key>")
        with open(os.path.join(out, "q.plist"), "wb") as f:
            plistlib.dump({"maxParticles": 10, "textureFileName": "gone.png"}, f)
        # A scene list whose "1 Bg.png" came apart at its space.
        with open(os.path.join(out, "preload.txt"), "w") as f:
            f.write("# images\nShop\tb.png\t1\tBg.png\nEmpty\nSpaced b.png\n")
        got = check(root, out)
        expected = ["a.png: listed but not generated in " + out, "b.png: not a PNG file"]
        split = ["preload.txt:2: '1' is not in any manifest",
                 "preload.txt:2: 'Bg.png' is not in any manifest",
                 "preload.txt:4: 'Spaced b.png' is not a scene name"]
        if got[:2] != expected or len(got) != 7 or "p.plist: not a readable plist" not in got[2] \
                or got[3] != "q.plist: texture 'gone.png' is not generated" or got[4:] != split:
            print(f"self-test failed on generated files: {got}")
            return 1
    print("self-test passed")
    return 0


def main(argv: list[str]) -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap.add_argument("--assets", default=None, help="generated asset folder to check too")
    ap.add_argument("--self-test", action="store_true")
    args = ap.parse_args(argv)
    if args.self_test:
        return self_test()
    problems = check(args.root, args.assets)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} asset problem(s)")
        return 1
    print("every loaded asset name is listed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
