"""Sound helpers of the asset generator and the sound check: 16-bit WAV files, a loudness
meter (ITU-R BS.1770 K-weighting with the EBU R128 momentary window and gating), loudness
normalisation with a peak ceiling, and seamless loops. Pure Python: no package beyond the
standard library.

    rate, x = read_wav("tap.wav")          # mono floats in [-1, 1]
    integrated, momentary_max = loudness(x, rate)
    y = normalise(x, rate, EFFECT_TARGET)  # momentary maximum at the target, peaks held
    write_wav("out.wav", rate, y)
"""
from __future__ import annotations

import array
import math
import wave

# Every effect and voice is normalised so that its loudest 400 ms reads this many LUFS; the
# music bed (played at volume 0.6) stays well below it. Sounds are mono and measured as one
# channel.
EFFECT_TARGET = -14.0
# Sample peaks stay below this level (dBFS) so that the MP3 encoder has room to spare.
PEAK_CEILING = -1.0
MOMENTARY_WINDOW = 0.4
SILENCE = -70.0  # LUFS reported for a silent signal; also the absolute gate


def read_wav(path: str) -> tuple[int, list[float]]:
    """A 16-bit PCM WAV file as (rate, mono samples); channels are averaged."""
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            raise ValueError(f"{path}: only 16-bit WAV files are read")
        rate, channels = w.getframerate(), w.getnchannels()
        data = array.array("h", w.readframes(w.getnframes()))
    if channels == 1:
        return rate, [v / 32768.0 for v in data]
    return rate, [sum(data[i:i + channels]) / (32768.0 * channels)
                  for i in range(0, len(data), channels)]


def write_wav(path: str, rate: int, x: list[float]) -> None:
    data = array.array("h", (max(-32768, min(32767, round(v * 32767))) for v in x))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data.tobytes())


def _biquad(x: list[float], b: tuple[float, float, float],
            a: tuple[float, float]) -> list[float]:
    b0, b1, b2 = b
    a1, a2 = a
    x1 = x2 = y1 = y2 = 0.0
    out = [0.0] * len(x)
    for i, v in enumerate(x):
        y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, v, y1, y
        out[i] = y
    return out


def k_weight(x: list[float], rate: int) -> list[float]:
    """The BS.1770 K-weighting (a high shelf near 1.7 kHz, then a high pass near 38 Hz), with
    its coefficients worked out for any sample rate."""
    f0, gain_db, q = 1681.974450955533, 3.999843853973347, 0.7071752369554196
    k = math.tan(math.pi * f0 / rate)
    vh = 10 ** (gain_db / 20)
    vb = vh ** 0.4996667741545416
    a0 = 1 + k / q + k * k
    shelf_b = ((vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0,
               (vh - vb * k / q + k * k) / a0)
    shelf_a = (2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0)
    f0, q = 38.13547087602444, 0.5003270373238773
    k = math.tan(math.pi * f0 / rate)
    a0 = 1 + k / q + k * k
    pass_a = (2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0)
    return _biquad(_biquad(x, shelf_b, shelf_a), (1.0, -2.0, 1.0), pass_a)


def _lufs(mean_square: float) -> float:
    return -0.691 + 10 * math.log10(mean_square) if mean_square > 0 else -math.inf


def loudness(x: list[float], rate: int, hop: float = 0.01) -> tuple[float, float]:
    """(integrated, momentary maximum) loudness in LUFS of a mono signal. The momentary
    window is 400 ms, slid in steps of `hop` seconds; a sound shorter than the window counts
    as if followed by silence. Integrated loudness gates 400 ms blocks (75 % overlap) at
    -70 LUFS and then 10 LU below their mean."""
    win = int(MOMENTARY_WINDOW * rate)
    y = k_weight(x, rate)
    sq = [v * v for v in y] + [0.0] * max(0, win - len(y))
    prefix = [0.0]
    for v in sq:
        prefix.append(prefix[-1] + v)

    def block(start: int) -> float:
        return (prefix[start + win] - prefix[start]) / win

    last = len(sq) - win
    step = max(1, int(hop * rate))
    momentary = max(block(s) for s in list(range(0, last + 1, step)) + [last])
    blocks = [block(s) for s in range(0, last + 1, win // 4)]
    gated = [b for b in blocks if _lufs(b) > SILENCE]
    if not gated:
        return SILENCE, max(SILENCE, _lufs(momentary))
    relative = _lufs(sum(gated) / len(gated)) - 10
    gated = [b for b in gated if _lufs(b) > relative]
    return _lufs(sum(gated) / len(gated)), _lufs(momentary)


def peak_db(x: list[float]) -> float:
    p = max((abs(v) for v in x), default=0.0)
    return 20 * math.log10(p) if p > 0 else -math.inf


def _limit(x: list[float], rate: int, ceiling: float) -> list[float]:
    """Holds sample peaks at the ceiling: the gain ramps down over 5 ms before a peak and
    back up over 50 ms after it, so that short loud parts are turned down, not clipped."""
    need = [min(1.0, ceiling / abs(v)) if v else 1.0 for v in x]
    down, up = 1.0 / (0.005 * rate), 1.0 / (0.05 * rate)
    for i in range(len(need) - 2, -1, -1):
        need[i] = min(need[i], need[i + 1] + down)
    out, g = [0.0] * len(x), 1.0
    for i, v in enumerate(x):
        g = min(need[i], g + up)
        out[i] = v * g
    return out


def normalise(x: list[float], rate: int, target: float = EFFECT_TARGET,
              ceiling_db: float = PEAK_CEILING) -> list[float]:
    """The signal with its momentary maximum at `target` LUFS and its sample peaks at or
    below `ceiling_db` dBFS. Where the peaks need it a limiter turns the loud parts down and
    the whole is raised again, a few rounds, until the target holds."""
    ceiling = 10 ** (ceiling_db / 20)
    y = list(x)
    for _ in range(16):
        m = loudness(y, rate)[1]
        if m == -math.inf or abs(m - target) < 0.1:
            break
        g = 10 ** ((target - m) / 20)
        y = [v * g for v in y]
        if max(abs(v) for v in y) <= ceiling:
            return y  # a plain gain moves the loudness by exactly that much
        y = _limit(y, rate, ceiling)
    return [max(-ceiling, min(ceiling, v)) for v in y]


def seamless_loop(body: list[float], length: int, crossfade: int, edge: int = 0) -> list[float]:
    """`length` samples that repeat without a seam, from a body of at least length +
    crossfade samples: the body's continuation past `length` is faded into its head with
    equal power, so the last sample flows into the first as it did in the body. The loop then
    starts where the `edge` samples (default crossfade / 8) on either side are loudest, so
    that it never opens in a trough of its own rhythm."""
    if len(body) < length + crossfade or crossfade <= 0:
        raise ValueError("the body must run a crossfade past the loop length")
    out = body[:length]
    for i in range(crossfade):
        t = (i + 0.5) / crossfade
        out[i] = body[i] * math.sin(t * math.pi / 2) + body[length + i] * math.cos(t * math.pi / 2)
    n = max(1, min(edge or crossfade // 8, length // 4))
    ring = out[-n:] + out + out[:n]
    prefix = [0.0]
    for v in ring:
        prefix.append(prefix[-1] + v * v)

    def seam(k: int) -> float:  # the quieter side of a start at k (ring[k + n] is out[k])
        return min(prefix[k + n] - prefix[k], prefix[k + 2 * n] - prefix[k + n])

    k = max(range(0, length, max(1, n // 4)), key=seam)
    return out[k:] + out[:k]


def envelope(x: list[float], rate: int, window: float = 0.05) -> list[float]:
    """RMS of consecutive windows of `window` seconds."""
    n = max(1, round(window * rate))
    return [math.sqrt(sum(v * v for v in x[i:i + n]) / n) for i in range(0, len(x) - n + 1, n)]


def seam_figures(x: list[float], rate: int, edge: float = 0.02) -> tuple[float, float, float]:
    """How a looped sound repeats: the level of its first and of its last `edge` seconds
    (where it runs into its start again) in dB against its median level over windows of that
    length, and the step from its last sample to its first against its own largest steps
    (above 1: a click). An MP3 decoded with its encoder delay or padding left in shows here
    as silence at the start or the end."""
    n = max(1, int(edge * rate))
    level = sorted(envelope(x, rate, edge))
    median = level[len(level) // 2] if level else 0.0

    def db(seg: list[float]) -> float:
        rms = math.sqrt(sum(v * v for v in seg) / len(seg))
        return 20 * math.log10(max(rms, 1e-9) / median) if median > 0 else -math.inf

    steps = sorted(abs(x[i + 1] - x[i]) for i in range(len(x) - 1))
    step = abs(x[0] - x[-1]) / (2 * steps[int(0.999 * (len(steps) - 1))] + 1e-3)
    return db(x[:n]), db(x[-n:]), step


def seam_problems(x: list[float], rate: int, edge: float = 0.02) -> list[str]:
    """What keeps a looped sound from repeating seamlessly: a start or an end more than 6 dB
    under its median level (a dip each time it loops), or a click where it loops."""
    if len(x) < 10 * int(edge * rate):
        return [f"shorter than {10 * edge:.2f} s"]
    start, end, step = seam_figures(x, rate, edge)
    if start == -math.inf:
        return ["silent"]
    problems = []
    if start < -6:
        problems.append(f"starts {start:.1f} dB below its median level")
    if end < -6:
        problems.append(f"ends {end:.1f} dB below its median level, a dip where it loops")
    if step > 1:
        problems.append("clicks where it loops")
    return problems
