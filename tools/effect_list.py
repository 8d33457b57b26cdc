#!/usr/bin/env python3
"""Writes the sound effects each scene's code plays, which the game decodes ahead of need.

Every scene class registers itself in its own source file (REGISTER_SCENE(Name)); the effects
named in that file and in its header (string literals that the manifests list as a sound or a
voice, the music left out) are that scene's. Effects named anywhere else (the shared helpers,
the application) may sound in any scene: they are the launch line's. One line a scene, names
separated by tabs (names may hold spaces):

    tools/effect_list.py --root . --out build/assets/effects.txt
"""
from __future__ import annotations

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_assets  # noqa: E402
import gen_assets  # noqa: E402

LAUNCH = "@launch"
SCENE_RE = re.compile(r"^\s*REGISTER_SCENE\(\s*(\w+)\s*\)", re.M)


def effect_names(root: str) -> set[str]:
    entries = gen_assets.collect(root, warn=lambda _msg: None)
    return {n for n, e in entries.items()
            if e.kind == "voice" or (e.kind == "sound" and "music" not in e.args)}


def scene_effects(root: str) -> dict[str, list[str]]:
    """Scene name (or LAUNCH) -> its effects in the order the code names them."""
    effects = effect_names(root)
    by_stem: dict[str, dict] = {}
    for d in check_assets.SOURCE_DIRS:
        for dirpath, _dirs, files in os.walk(os.path.join(root, d)):
            for f in sorted(files):
                if not f.endswith((".cpp", ".h")):
                    continue
                with open(os.path.join(dirpath, f), encoding="utf-8", errors="replace") as fh:
                    text = fh.read()
                unit = by_stem.setdefault(os.path.join(dirpath, os.path.splitext(f)[0]),
                                          {"scenes": [], "effects": []})
                unit["scenes"] += SCENE_RE.findall(text)
                unit["effects"] += [lit for _line, lit in check_assets.cpp_literals(text)
                                    if lit in effects]
    out: dict[str, list[str]] = {LAUNCH: []}
    for _stem, unit in sorted(by_stem.items()):
        for scene in unit["scenes"] or [LAUNCH]:
            names = out.setdefault(scene, [])
            for n in unit["effects"]:
                if n not in names:
                    names.append(n)
    return out


def write(lists: dict[str, list[str]], path: str) -> None:
    text = ("# The sound effects each scene's code plays (tools/effect_list.py), separated by\n"
            f"# tabs; {LAUNCH}: those of the shared code, which any scene may play.\n")
    for scene in [LAUNCH] + sorted(s for s in lists if s != LAUNCH):
        text += "\t".join([scene] + lists[scene]) + "\n"
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8") as fh:
        fh.write(text)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    try:
        write(scene_effects(args.root), args.out)
    except gen_assets.ManifestError as err:
        print(f"effect_list: {err}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
