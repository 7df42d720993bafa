#!/usr/bin/env python3
"""Measures the web build in headless Chromium with software WebGL (SwiftShader), served by
scripts/web-serve on loopback: what the page transfers (gzip as served), when the first frame
is on screen, the wasm size, the game's own frame times while it autoplays (the rate of frames
drawn back to back, as while the reels spin, and how many came a display frame late), what it
draws at rest, and the tab's JS heap plus wasm memory over the spins. --compare S then plays
S seconds of autoplay twice in each of the two ways of drawing, taking turns (the page's own
redraw of what changed, and ?redraw=whole), so the two are measured in the same minutes.

  bench/web_page.py [--page build/web] [--spins 300] [--loads 3] [--compare 20]
"""
import argparse
import gzip
import os
import statistics
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import browser_test as bt  # noqa: E402
import cdp  # noqa: E402


def load_once(page):
    browser = cdp.Browser()
    try:
        tab = browser.new_tab(720, 1280, 1)
        tab.call("Network.enable")
        tab.goto(page.url + "?seed=3")
        tab.wait_for("window.orvanti && orvanti.firstFrameMs !== null", 60)
        browser.pump(0.5)
        sent = {}
        urls = {}
        for e in browser.events:
            if e.get("sessionId") != tab.session:
                continue
            if e.get("method") == "Network.responseReceived":
                urls[e["params"]["requestId"]] = e["params"]["response"]["url"]
            if e.get("method") == "Network.loadingFinished":
                sent[e["params"]["requestId"]] = e["params"]["encodedDataLength"]
        files = {urls.get(k, k).rsplit("/", 1)[-1] or "index.html": v for k, v in sent.items()}
        return tab.evaluate("orvanti.firstFrameMs"), files
    finally:
        browser.close()


def moving(f):
    """Frames drawn back to back per second, the share of them late, the share redrawn."""
    frames = f["movingFrames"]
    return (1000 * frames / max(f["movingMs"], 1), f["lateFrames"] / max(frames, 1),
            f["redrawnShare"] / max(f["drawn"], 1))


def compare(page, seconds):
    for mode in ("", "&redraw=whole") * 2:
        browser = cdp.Browser()
        try:
            tab = browser.new_tab(720, 1280, 1)
            tab.goto(page.url + "?seed=3&autoplay=1000&stay" + mode)
            tab.wait_for("window.orvanti && orvanti.firstFrameMs !== null", 60)
            time.sleep(6)  # past the splash, spinning
            tab.evaluate("orvanti.frames()")
            time.sleep(seconds)
            f = tab.evaluate("orvanti.frames()")
            fps, late, share = moving(f)
            print(f"  {mode[1:] or 'redraw=changed':15s} {fps:5.1f} frames per second back to "
                  f"back ({late:.1%} late), {f['turns'] / seconds:5.1f} turns per second, "
                  f"{share:.0%} of the screen redrawn, a turn {f['turnMs'] / max(f['turns'], 1):.2f}"
                  f" ms", flush=True)
        finally:
            browser.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--page", default=os.path.join(ROOT, "build", "web"))
    parser.add_argument("--spins", type=int, default=300)
    parser.add_argument("--loads", type=int, default=3)
    parser.add_argument("--compare", type=float, default=0, metavar="SECONDS")
    args = parser.parse_args()
    page = bt.Page(args.page)
    try:
        wasm = os.path.join(args.page, "orvanti.wasm")
        raw = open(wasm, "rb").read()
        print(f"wasm: {len(raw) / 1e6:.2f} MB, {len(gzip.compress(raw, 6)) / 1e6:.2f} MB gzip")

        firsts = []
        for _ in range(args.loads):
            first, files = load_once(page)
            firsts.append(first)
        total = sum(files.values())
        print("transfer (gzip as served): " +
              ", ".join(f"{n} {v / 1e6:.2f} MB" for n, v in sorted(files.items())) +
              f"; total {total / 1e6:.2f} MB")
        print(f"first frame after navigation: median {statistics.median(firsts):.0f} ms, "
              f"longest {max(firsts):.0f} ms over {len(firsts)} fresh loads")

        browser = cdp.Browser()
        try:
            tab = browser.new_tab(720, 1280, 1)
            tab.call("Performance.enable")
            tab.goto(page.url + f"?seed=3&autoplay={args.spins}&stay")
            tab.wait_for("window.orvanti && orvanti.firstFrameMs !== null", 60)
            tab.evaluate("orvanti.frames()")

            def memory():
                metrics = {m["name"]: m["value"]
                           for m in tab.call("Performance.getMetrics")["metrics"]}
                return metrics["JSHeapUsedSize"], tab.evaluate("orvanti.memoryBytes()")

            windows, samples, last_mark = [], [], -1
            began = time.time()
            while True:
                time.sleep(5)
                f = tab.evaluate("orvanti.frames()")
                spins = bt.spins(tab)
                windows.append((spins, f))
                if spins // 50 != last_mark:
                    last_mark = spins // 50
                    tab.call("HeapProfiler.collectGarbage")
                    heap, wasm_bytes = memory()
                    samples.append((spins, heap, wasm_bytes))
                    print(f"  {spins:4d} spins: JS heap {heap / 1e6:.1f} MB, "
                          f"wasm memory {wasm_bytes / 1e6:.1f} MB", flush=True)
                if spins >= args.spins:
                    break
                if time.time() - began > 120 + 15 * args.spins:
                    print("  autoplay did not finish in time")
                    break
            minutes = (time.time() - began) / 60
            busy = [f for s, f in windows[1:-1] if f["turns"] > 0]
            turns = sum(f["turns"] for f in busy)
            drawn = sum(f["drawn"] for f in busy)
            seconds = 5 * len(busy)
            print(f"autoplay: {windows[-1][0]} spins in {minutes:.1f} min; "
                  f"{drawn / seconds:.1f} frames drawn per second, {turns / seconds:.1f} turns "
                  f"per second; a turn {sum(f['turnMs'] for f in busy) / turns:.2f} ms on "
                  f"average (longest {max(f['longestTurnMs'] for f in busy):.1f} ms), drawing "
                  f"{sum(f['drawMs'] for f in busy) / max(drawn, 1):.2f} ms of it")
            whole = {k: sum(f[k] for f in busy) for k in busy[0]}
            fps, late, share = moving(whole)
            print(f"  frames drawn back to back (the reels spinning): {fps:.1f} per second, "
                  f"{late:.1%} of them late; a drawn frame redrew {share:.0%} of the screen")
            slowest = min((f for f in busy if f["movingFrames"] > 0), key=lambda f: moving(f)[0])
            print(f"  slowest 5 s: {moving(slowest)[0]:.1f} frames per second back to back, "
                  f"{slowest['drawn'] / 5:.1f} frames drawn per second")
            # The ornaments a spin leaves move on for a while (10 s, 15 s at most) and then rest.
            time.sleep(16)
            tab.evaluate("orvanti.frames()")
            time.sleep(10)
            rest = tab.evaluate("orvanti.frames()")
            print(f"at rest: {rest['drawn']:.0f} frames drawn in 10 s ({rest['turns']:.0f} turns, "
                  f"{rest['turnMs'] / max(rest['turns'], 1):.2f} ms each)")
            heap, wasm_bytes = memory()
            first = samples[1] if len(samples) > 1 else samples[0]
            print(f"memory from {first[0]} to {windows[-1][0]} spins: JS heap "
                  f"{first[1] / 1e6:.1f} -> {heap / 1e6:.1f} MB, wasm {first[2] / 1e6:.1f} -> "
                  f"{wasm_bytes / 1e6:.1f} MB")
        finally:
            browser.close()
        if args.compare > 0:
            print(f"the two ways of drawing, {args.compare:.0f} s of autoplay each, taking turns:")
            compare(page, args.compare)
    finally:
        page.close()


if __name__ == "__main__":
    main()
