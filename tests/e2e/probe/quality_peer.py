#!/usr/bin/env python3
"""An independent analysis of a recording quorvel-probe quality kept
(--record), read at the places its JSON report says (segments): joint
least-squares fits on a rectangular window, numpy's and scipy's transforms,
Welch's method for the noise, and the A-weighting from the standard's
formula. Prints the same figures as JSON, in dB.

usage: quality_peer.py REPORT.json RECORDING.wav
"""
import json
import sys

import numpy as np
from scipy.io import wavfile
from scipy.signal import welch
from scipy.signal.windows import blackmanharris

BAND = (20.0, 20000.0)


def a_weighting_db(f):
    f = np.asarray(f, dtype=float)
    f2 = f * f
    ra = (12194.217**2 * f2 * f2) / (
        (f2 + 20.598997**2)
        * np.sqrt((f2 + 107.65265**2) * (f2 + 737.86223**2))
        * (f2 + 12194.217**2))
    with np.errstate(divide="ignore"):
        return 20 * np.log10(ra) + 2.0


A_AT_1K = float(a_weighting_db(1000.0))


def a_power(f):
    return 10 ** ((a_weighting_db(f) - A_AT_1K) / 10)


def fit(x, rate, freqs):
    """Least squares of DC plus a cosine and a sine at each frequency: the
    peak amplitude of each, and the residual."""
    t = np.arange(len(x)) / rate
    columns = [np.ones_like(t)]
    for f in freqs:
        columns += [np.cos(2 * np.pi * f * t), np.sin(2 * np.pi * f * t)]
    m = np.stack(columns, axis=1)
    coef, *_ = np.linalg.lstsq(m, x, rcond=None)
    amps = [float(np.hypot(coef[1 + 2 * i], coef[2 + 2 * i]))
            for i in range(len(freqs))]
    return amps, x - m @ coef


def band_power(x, rate, weighted=False):
    w = blackmanharris(len(x), sym=False)
    spectrum = np.fft.rfft(x * w)
    power = np.abs(spectrum) ** 2 * 2 / (len(x) * np.sum(w * w))
    f = np.fft.rfftfreq(len(x), 1 / rate)
    keep = (f >= BAND[0]) & (f <= BAND[1])
    weights = a_power(f[keep]) if weighted else 1.0
    return float(np.sum(power[keep] * weights))


def db(ratio):
    return float(20 * np.log10(ratio)) if ratio > 0 else None


def main():
    report = json.load(open(sys.argv[1]))
    rate, data = wavfile.read(sys.argv[2])
    data = np.asarray(data, dtype=np.float64)
    if data.ndim == 1:
        data = data[:, None]
    out = {}
    for seg in report["segments"]:
        n = seg["frames"]

        def stretch(loop):
            s = seg["start"][loop]
            return data[s:s + n, loop]

        name, hz = seg["name"], seg["hz"]
        if name == "thd":
            x = stretch(0)
            freqs = [hz * k for k in range(1, 11) if hz * k < BAND[1]]
            amps, _ = fit(x, rate, freqs)
            out["harmonics"] = [db(a / amps[0]) for a in amps[1:]]
            out["thd"] = db(np.sqrt(np.sum(np.square(amps[1:]))) / amps[0])
            (a1,), residual = fit(x, rate, [hz])
            out["thdn"] = db(np.sqrt(band_power(residual, rate) / (a1 * a1 / 2)))
        elif name == "noise":
            x = stretch(0)
            f, psd = welch(x, rate, window="blackmanharris", nperseg=8192,
                           detrend=False, scaling="density")
            keep = (f >= BAND[0]) & (f <= BAND[1])
            df = f[1] - f[0]
            flat = np.sum(psd[keep]) * df
            weighted = np.sum(psd[keep] * a_power(f[keep])) * df
            out["noise"] = {"dbfs": float(10 * np.log10(flat / 0.5)),
                            "dbfsA": float(10 * np.log10(weighted / 0.5))}
        elif name == "dr":
            (a1,), residual = fit(stretch(0), rate, [hz])
            ratio = np.sqrt(band_power(residual, rate, True) / (a1 * a1 / 2))
            out["dynamicRange"] = 60.0 - db(ratio)
        elif name == "response":
            x = stretch(0)
            spectrum = np.abs(np.fft.rfft(x))
            bin_hz = rate / len(x)
            ref = spectrum[int(round(1000 / bin_hz))]
            points = []
            for p in report["response"]["points"]:
                k = int(round(p["hz"] / bin_hz))
                points.append({"hz": p["hz"], "db": db(spectrum[k] / ref)})
            out["response"] = {
                "points": points,
                "deviationDb": max(abs(p["db"]) for p in points
                                   if BAND[0] <= p["hz"] <= BAND[1])}
        elif name == "smpte":
            f1, f2 = 60.0, 7000.0
            sides = [f2 - 2 * f1, f2 - f1, f2 + f1, f2 + 2 * f1]
            others = [f1, 2 * f1, 3 * f1, 2 * f2, 3 * f2]
            amps, _ = fit(stretch(0), rate, [f2] + sides + others)
            out["smpte"] = db(np.sqrt(np.sum(np.square(amps[1:5]))) / amps[0])
        elif name == "ccif":
            f1, f2 = 19000.0, 20000.0
            products = [f2 - f1, 2 * f1 - f2, 2 * f2 - f1]
            amps, _ = fit(stretch(0), rate, [f1, f2] + products)
            out["ccif"] = db(np.sqrt(np.sum(np.square(amps[2:]))) /
                             (amps[0] + amps[1]))
        elif name == "crosstalk":
            driven = seg["drivenLoop"]
            silent = 1 - driven
            (a,), _ = fit(stretch(driven), rate, [hz])
            (b,), _ = fit(stretch(silent), rate, [hz])
            out.setdefault("crosstalk", []).append(
                {"hz": hz, "from": driven, "db": db(b / a)})
        elif name == "gain":
            (a,), _ = fit(stretch(0), rate, [hz])
            out["loopGainDb"] = db(a) - report["configuration"]["levels"][
                "responseDbfs"]
    json.dump(out, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
