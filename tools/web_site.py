#!/usr/bin/env python3
"""Writes the browser build's site: the page, the program (.js/.wasm), the asset packs (one
for the shell, one a level), the web app manifest, the icons and the service worker.

A pack is the plain concatenation of its files (the 2x image set in packs of its own); site.json lists every pack with its files'
offsets and sizes, and the byte size of everything the page downloads before the game can
start (the program and the shell pack), for the page's progress bar. The service worker's
cache name carries a hash of the whole site, so an updated build replaces the cached one.
"""
import argparse
import glob
import hashlib
import json
import os
import shutil
import subprocess
import sys


def read_names(manifest):
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import gen_assets  # noqa: E402  (the manifests' own reader)
    return [e.name for e in gen_assets.read_manifest(manifest)]


def assign_packs(root, assets):
    """Pack of each asset file: a level's when only that level's manifest lists it, else
    the shell's (shared files, fonts, anything not listed)."""
    owners = {}
    for manifest in sorted(glob.glob(os.path.join(root, "levels", "*", "assets", "manifest.txt"))):
        level = os.path.basename(os.path.dirname(os.path.dirname(manifest)))
        for name in read_names(manifest):
            owners.setdefault(name, set()).add(level)
    shell = set(read_names(os.path.join(root, "assets", "manifest.txt")))
    packs = {}
    for dirpath, _, files in os.walk(assets):
        for f in files:
            if f.startswith("."):
                continue
            rel = os.path.relpath(os.path.join(dirpath, f), assets)
            # The 2x image set goes in packs of its own, fetched only for a dense screen.
            hi = rel.startswith("2x/")
            name = rel[3:] if hi else rel
            levels = owners.get(name, set())
            pack = next(iter(levels)) if len(levels) == 1 and name not in shell else "shell"
            packs.setdefault(pack + ("-2x" if hi else ""), []).append(rel)
    return packs


def write_if_changed(path, data):
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    with open(path, "wb") as f:
        f.write(data)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--root", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--out", required=True)
    a = ap.parse_args(argv)
    web = os.path.join(a.root, "web")
    os.makedirs(os.path.join(a.out, "packs"), exist_ok=True)
    assets = os.path.join(a.build, "assets")

    digest = hashlib.sha256()
    index = {"packs": []}
    packs = assign_packs(a.root, assets)
    order = ["shell"] + sorted(p for p in packs if p != "shell" and not p.endswith("-2x"))
    order += sorted(p for p in packs if p.endswith("-2x"))
    for name in order:
        files, blob = [], bytearray()
        for rel in sorted(packs.get(name, [])):
            with open(os.path.join(assets, rel), "rb") as f:
                data = f.read()
            files.append([rel, len(blob), len(data)])
            blob += data
        url = f"packs/{name}.pack"
        write_if_changed(os.path.join(a.out, url), bytes(blob))
        digest.update(blob)
        index["packs"].append({"name": name, "url": url, "bytes": len(blob), "files": files})

    for f in ("mallday.js", "mallday.wasm"):
        shutil.copyfile(os.path.join(a.build, f), os.path.join(a.out, f) + ".tmp")
        os.replace(os.path.join(a.out, f) + ".tmp", os.path.join(a.out, f))
        with open(os.path.join(a.out, f), "rb") as fh:
            digest.update(fh.read())
    index["program"] = {f: os.path.getsize(os.path.join(a.out, f))
                        for f in ("mallday.js", "mallday.wasm")}
    index["firstBytes"] = sum(index["program"].values()) + index["packs"][0]["bytes"]

    # Icons of our own, drawn from web/icon.svg.
    for size in (192, 512):
        out = os.path.join(a.out, f"icon-{size}.png")
        subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", out,
                        os.path.join(web, "icon.svg")], check=True)
        with open(out, "rb") as fh:
            digest.update(fh.read())

    for f in ("index.html", "manifest.webmanifest", "page.js", "sw.js"):
        with open(os.path.join(web, f), "rb") as fh:
            data = fh.read()
        digest.update(data)
        if f != "sw.js":
            write_if_changed(os.path.join(a.out, f), data)
    version = digest.hexdigest()[:16]
    index["version"] = version
    write_if_changed(os.path.join(a.out, "site.json"),
                     json.dumps(index, indent=1, sort_keys=True).encode())

    # The worker caches exactly these files, under a name that changes with the site.
    site_files = ["./", "index.html", "page.js", "mallday.js", "mallday.wasm", "site.json",
                  "manifest.webmanifest", "icon-192.png", "icon-512.png"]
    # The 2x packs are cached when a dense screen first fetches them.
    site_files += [p["url"] for p in index["packs"] if not p["name"].endswith("-2x")]
    with open(os.path.join(web, "sw.js"), encoding="utf-8") as fh:
        sw = fh.read()
    sw = sw.replace("@VERSION@", version).replace("@FILES@", json.dumps(site_files))
    write_if_changed(os.path.join(a.out, "sw.js"), sw.encode())
    with open(os.path.join(a.out, ".stamp"), "w") as fh:
        fh.write(version + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
