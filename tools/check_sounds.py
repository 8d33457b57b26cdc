#!/usr/bin/env python3
"""Checks every generated sound as the game plays it, and prints its figures.

Each sound and voice of the manifests is decoded by the game's own SDL backend (the
decode_sound tool), then:
- every effect and voice has its loudest 400 ms within BAND of the loudness target, well
  above the music bed as played (volume 0.6), and its peaks unclipped;
- every sound marked loop starts at once and repeats without a dip or a click;
- every praise voice, given to a speech recogniser (pocketsphinx) that knows only the praise
  phrases, is heard as its own phrase: alone, and as the game plays it, 0.2 s after the
  success sparkle and over the music bed.
Exits 1 and prints one line a problem; --self-test checks the meter and the seam finder.
"""
from __future__ import annotations

import argparse
import concurrent.futures
import math
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_assets  # noqa: E402
import sound_kit  # noqa: E402

BAND = 1.0  # LU either side of the target
MUSIC_VOLUME = 0.6  # the game's music volume (app/game_app.cpp)
ABOVE_MUSIC = 6.0  # LU an effect stays above the music bed's loudest 400 ms as played
CLIPPED = -0.1  # dBFS: a decoded peak above this has clipped
MODEL = "/usr/share/pocketsphinx/model/en-us"
SPARKLE = "Sparkle_SFx.mp3"  # the success sparkle; the praise voice follows it
PRAISE_DELAY = 0.2


def music_gain_db(volume: float) -> float:
    """The music volume as the SDL backend applies it: a mixer volume of 0..128."""
    return 20 * math.log10(round(volume * 128) / 128)


def words(text: str) -> str:
    return " ".join(re.sub(r"[^a-z' ]", " ", text.lower()).split())


def recognise(wav: str, grammar: str, tmp: str) -> str:
    """What pocketsphinx hears in `wav`, knowing only the phrases of `grammar`."""
    speech = os.path.join(tmp, os.path.basename(wav) + ".16k.wav")
    gen_assets.run(["sox", wav, "-r", "16000", "-c", "1", "-b", "16", speech])
    try:
        p = subprocess.run(
            ["pocketsphinx_continuous", "-infile", speech, "-hmm", os.path.join(MODEL, "en-us"),
             "-dict", os.path.join(MODEL, "cmudict-en-us.dict"), "-jsgf", grammar,
             "-logfn", os.devnull], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    except FileNotFoundError:
        raise RuntimeError("pocketsphinx_continuous is missing: run tools/deps.sh") from None
    if p.returncode != 0:
        raise RuntimeError(f"pocketsphinx failed on {wav}: {p.stderr.strip()}")
    return words(p.stdout)


def write_grammar(path: str, phrases: list[str]) -> None:
    with open(path, "w", encoding="utf-8") as f:
        f.write("#JSGF V1.0;\ngrammar praise;\npublic <phrase> = "
                + " | ".join(sorted(set(phrases))) + ";\n")


def check(root: str, assets: str, decoder: str, out=print) -> list[str]:
    entries = [e for e in gen_assets.collect(root, warn=lambda _m: None).values()
               if e.kind in ("sound", "voice")]
    problems: list[str] = []
    with tempfile.TemporaryDirectory() as tmp:
        files = [os.path.join(assets, e.name) for e in entries]
        p = subprocess.run([decoder, tmp] + files, stderr=subprocess.PIPE, text=True)
        if p.returncode != 0:
            return [line for line in p.stderr.splitlines() if line] or ["decode_sound failed"]
        figures, loops = {}, []
        for e in entries:
            rate, x = sound_kit.read_wav(decoded(tmp, e.name))
            loop = "loop" in e.args[1:]
            figures[e.name] = (*sound_kit.loudness(x, rate), sound_kit.peak_db(x), len(x) / rate,
                               sound_kit.seam_problems(x, rate) if loop else [])
            if loop:
                loops.append((e.name, sound_kit.seam_figures(x, rate)))
        music = [e.name for e in entries if e.kind == "sound" and e.args[0] == "music"]
        gain = music_gain_db(MUSIC_VOLUME)
        music_m = max((figures[n][1] + gain for n in music), default=-math.inf)
        target = sound_kit.EFFECT_TARGET
        if music_m > target - ABOVE_MUSIC:
            problems.append(f"the music as played reads {music_m:.1f} LUFS at its loudest, "
                            f"less than {ABOVE_MUSIC:g} LU under the effects' {target:g}")
        out(f"{'sound':30} {'integrated':>10} {'momentary':>9} {'peak':>6} {'seconds':>7}")
        for e in sorted(entries, key=lambda e: e.name.lower()):
            i, m, peak, seconds, seams = figures[e.name]
            played = f"  (as played at volume {MUSIC_VOLUME:g}: {i + gain:.1f} / {m + gain:.1f})" \
                if e.name in music else ""
            out(f"{e.name:30} {i:10.1f} {m:9.1f} {peak:6.1f} {seconds:7.2f}{played}")
            if e.name in music:
                continue
            if abs(m - target) > BAND:
                problems.append(f"{e.name}: its loudest 400 ms read {m:.1f} LUFS, outside "
                                f"{target:g} +- {BAND:g}")
            if peak > CLIPPED:
                problems.append(f"{e.name}: clips ({peak:.2f} dBFS)")
            problems += [f"{e.name}: {s}" for s in seams]
        for name, (start, end, step) in loops:
            out(f"{name}: loops with its first 20 ms at {start:+.1f} dB and its last at "
                f"{end:+.1f} dB of its median level, a last-to-first step {step:.2f} of its "
                "largest")
        voices = [e for e in entries if e.kind == "voice"]
        if voices:
            problems += check_voices(voices, tmp, music[:1], gain, out)
    return problems


def decoded(tmp: str, name: str) -> str:
    return os.path.join(tmp, os.path.basename(name) + ".wav")


def check_voices(voices, tmp: str, music: list[str], gain_db: float, out) -> list[str]:
    """Each voice recognised alone and as played: mixed 0.2 s after the sparkle and over
    the music (at its volume), as the player hears it."""
    grammar = os.path.join(tmp, "praise.gram")
    write_grammar(grammar, [words(e.args[0]) for e in voices])
    bed: list[float] = []
    if music:
        rate, bed = sound_kit.read_wav(decoded(tmp, music[0]))
        bed = [v * 10 ** (gain_db / 20) for v in bed]
    sparkle = []
    if os.path.isfile(decoded(tmp, SPARKLE)):
        sparkle = sound_kit.read_wav(decoded(tmp, SPARKLE))[1]
    jobs = []
    for e in voices:
        rate, voice = sound_kit.read_wav(decoded(tmp, e.name))
        start = round(PRAISE_DELAY * rate) if sparkle else 0
        mix = [0.0] * max(len(sparkle), start + len(voice))
        for i, v in enumerate(sparkle):
            mix[i] += v
        for i, v in enumerate(voice):
            mix[start + i] += v
        for i in range(min(len(mix), len(bed))):
            mix[i] += bed[(i + 3 * rate) % len(bed)]  # from 3 s into the track
        played = os.path.join(tmp, os.path.basename(e.name) + ".played.wav")
        sound_kit.write_wav(played, rate, mix)
        jobs += [decoded(tmp, e.name), played]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        heard = list(pool.map(lambda wav: recognise(wav, grammar, tmp), jobs))
    problems = []
    for k, e in enumerate(voices):
        alone, played = heard[2 * k], heard[2 * k + 1]
        out(f"{e.name}: says \"{e.args[0]}\", heard \"{alone}\" alone and \"{played}\" as "
            "played")
        for how, h in (("alone", alone), ("as played", played)):
            if h != words(e.args[0]):
                problems.append(f"{e.name}: \"{e.args[0]}\" is heard as \"{h}\" {how}")
    return problems


def self_test() -> int:
    """The meter against the reference tone, a short sound, normalisation with its peak
    ceiling, and the seam finder on a faded loop and on a seamless one."""
    import random
    rate = 48000
    problems = []

    def tone(seconds: float, amplitude: float, freq: float = 997.0) -> list[float]:
        return [amplitude * math.sin(2 * math.pi * freq * i / rate)
                for i in range(int(seconds * rate))]

    # A 997 Hz sine at full scale reads -3.01 LUFS in one channel; a 100 ms one, measured
    # over the 400 ms window, a quarter of its energy lower (-6.02 LU).
    for name, x, want in (("full-scale tone", tone(2.0, 1.0), (-3.01, -3.01)),
                          ("-20 dB tone", tone(2.0, 0.1), (-23.01, -23.01)),
                          ("100 ms tone", tone(0.1, 1.0), (-9.03, -9.03)),
                          ("silence", [0.0] * rate, (-70.0, -70.0))):
        got = sound_kit.loudness(x, rate)
        if any(abs(g - w) > 0.05 for g, w in zip(got, want)):
            problems.append(f"{name}: read {got[0]:.2f}/{got[1]:.2f}, expected {want}")
    # A 60 ms click needs more than full scale to reach the target: peaks are held.
    y = sound_kit.normalise(tone(0.06, 0.1, 2400.0), rate)
    m = sound_kit.loudness(y, rate)[1]
    if abs(m - sound_kit.EFFECT_TARGET) > 0.3 or sound_kit.peak_db(y) > sound_kit.PEAK_CEILING:
        problems.append(f"a short click normalised to {m:.2f} LUFS, peak "
                        f"{sound_kit.peak_db(y):.2f} dBFS")
    rnd = random.Random(3)
    noise = [rnd.uniform(-0.5, 0.5) for _ in range(rate)]
    faded = [v * min(1.0, i / (0.2 * rate), (len(noise) - i) / (0.3 * rate))
             for i, v in enumerate(noise)]
    trough = [v * (0.55 + 0.45 * math.cos(2 * math.pi * 4 * i / rate))
              for i, v in enumerate(noise)]  # a strong 4 Hz rhythm, in a trough at its ends
    delayed = [0.0] * 1105 + noise + [0.0] * 1000  # an MP3's encoder delay and padding left in
    cases = (("faded loop", faded, ["starts", "ends"]), ("plain noise", noise, []),
             ("delay and padding", delayed, ["starts", "ends"]),
             ("crossfaded", sound_kit.seamless_loop(noise, rate - 4800, 4800), []),
             ("rhythm restarted at its crest",
              sound_kit.seamless_loop(trough + trough[:4800], rate, 4800), []),
             ("tone cut a quarter cycle short", tone(1.0, 0.5, 100.25), ["clicks"]),
             ("tone of whole cycles", tone(1.0, 0.5, 100.0), []))
    for name, x, want in cases:
        got = [p.split()[0] for p in sound_kit.seam_problems(x, rate)]
        if got != want:
            problems.append(f"{name}: seam problems {got}, expected {want}")
    problems += generated_loop_problems()
    for p in problems:
        print(f"self-test: {p}")
    print("self-test " + ("failed" if problems else "passed"))
    return 1 if problems else 0


def generated_loop_problems() -> list[str]:
    """The generator's loop of a 2-second preset: exactly 2 s once decoded (lame's decoder
    drops the encoder delay and padding, as the game's does), seamless, at the target; and
    a manifest line with an unknown option after the preset is refused."""
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        mp3, wav = os.path.join(tmp, "hum.mp3"), os.path.join(tmp, "hum.wav")
        gen_assets.make_sound({"kind": "sound", "name": "hum.mp3", "preset": "shower",
                               "loop": True}, mp3)
        gen_assets.run(["lame", "--quiet", "--decode", mp3, wav])
        rate, x = sound_kit.read_wav(wav)
        m = sound_kit.loudness(x, rate)[1]
        if len(x) != 2 * rate:
            problems.append(f"the 2-s loop decodes to {len(x)} samples")
        if abs(m - sound_kit.EFFECT_TARGET) > BAND:
            problems.append(f"the loop reads {m:.1f} LUFS")
        problems += [f"the loop: {p}" for p in sound_kit.seam_problems(x, rate)]
    try:
        gen_assets.parse_line(["sound", "x.mp3", "tap", "forever"], ".", "m.txt:1")
        problems.append("a sound with an unknown option was accepted")
    except gen_assets.ManifestError:
        pass
    return problems


def main(argv: list[str]) -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap.add_argument("--assets", help="generated asset folder")
    ap.add_argument("--decoder", help="the decode_sound tool of a build")
    ap.add_argument("--self-test", action="store_true")
    args = ap.parse_args(argv)
    if args.self_test:
        return self_test()
    if not args.assets or not args.decoder:
        ap.error("--assets and --decoder are needed")
    try:
        problems = check(args.root, args.assets, args.decoder)
    except (RuntimeError, OSError, gen_assets.ManifestError) as err:
        problems = [f"error: {err}"]
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} sound problem(s)")
        return 1
    print("every sound is within its band, every loop seamless, every voice recognised")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
