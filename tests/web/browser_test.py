#!/usr/bin/env python3
"""Browser tests of the web build: Debian's Chromium, headless with software WebGL, driven over
the DevTools protocol against build/web served on loopback.

  tests/web/browser_test.py --page build/web --orvanti build/release/orvanti
"""
import argparse
import base64
import json
import os
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import png  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RECORD = "/data/orvanti/gamestore.json"
def _button(name):
    """A HUD button's centre in content units, from the machine's buttons.json."""
    with open(os.path.join(ROOT, "assets", "machines", "ostrel", "buttons.json")) as f:
        entry = next(b for b in json.load(f) if b["id"] == name)
    return entry["x"], entry["y"]


SPIN = _button("spinButton")
# The machine's reels and the HUD's top bar: what the same seed and frame must show alike.
MACHINE_REGION = (20, 150, 680, 760)


class Page:
    """scripts/web-serve on a free loopback port."""

    def __init__(self, directory):
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(ROOT, "scripts", "web-serve"), "--dir", directory,
             "--port", "0"], stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("serving "):
            raise RuntimeError("web-serve did not start")
        self.url = line.split()[1]

    def close(self):
        self.process.terminate()
        self.process.wait(10)


def content_to_page(tab, x, y):
    """A content point (720 x 1280 units) in the page's CSS pixels, through the letterbox."""
    w, h = tab.evaluate("[innerWidth, innerHeight]")
    s = min(w / 720, h / 1280)
    return (w - 720 * s) / 2 + x * s, (h - 1280 * s) / 2 + y * s


def start(tab, url, timeout=60):
    tab.goto(url)
    tab.wait_for("window.orvanti && orvanti.phase !== 'loading'", timeout)
    phase = tab.evaluate("orvanti.phase")
    if phase == "failed":
        raise AssertionError("the game stopped: " + str(tab.evaluate("orvanti.errors")))
    return phase


def record(tab):
    """The player record as the page's documents directory holds it (Base64 of JSON)."""
    text = tab.evaluate(f"Module.FS.analyzePath('{RECORD}').exists ? "
                        f"Module.FS.readFile('{RECORD}', {{encoding: 'utf8'}}) : null")
    if text is None:
        return None
    try:
        return json.loads(text)
    except ValueError:
        return json.loads(base64.b64decode(text))


def spins(tab):
    r = record(tab)
    return r["stats"]["spins"] if r else 0


def tap_spin_until_a_spin(tab, use_touch):
    """Taps SPIN (a real input event) until the record shows a spin; the splash and welcome
    take the first taps. Returns the number of taps."""
    before = spins(tab)
    x, y = content_to_page(tab, *SPIN)
    for taps in range(1, 41):
        (tab.touch if use_touch else tab.click)(x, y)
        deadline = time.time() + 1.0
        while time.time() < deadline:
            if spins(tab) > before:
                return taps
            time.sleep(0.1)
    raise AssertionError(f"40 taps on SPIN and no spin (spins stay {before})")


def wait_stored(tab):
    tab.wait_for("orvanti.storeIdle()", 20)


# --- the tests -------------------------------------------------------------------------------

def test_autoplay_shows_the_desktop_machine(args, page):
    """?seed=3&autoplay=5 plays five spins; the machine then looks as the desktop draws it."""
    with tempfile.TemporaryDirectory() as tmp:
        desktop_png = os.path.join(tmp, "desktop.png")
        subprocess.run([args.orvanti, "--headless", "--seed", "3", "--autoplay", "5",
                        "--documents", os.path.join(tmp, "docs"), "--screenshot", desktop_png],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=300)
        desktop = png.read(open(desktop_png, "rb").read())
        if args.keep:
            open(os.path.join(args.keep, "autoplay-desktop.png"), "wb").write(
                open(desktop_png, "rb").read())
    browser = cdp.Browser()
    try:
        tab = browser.new_tab(720, 1280, 1)
        start(tab, page.url + "?seed=3&autoplay=5&virtual-time")
        tab.wait_for("orvanti.phase === 'ended'", 240)
        assert tab.evaluate("orvanti.exitCode === undefined"), "the page's program exited"
        time.sleep(0.3)
        shot = png.read(tab.screenshot())
        if args.keep:
            open(os.path.join(args.keep, "autoplay-web.png"), "wb").write(tab.screenshot())
        assert spins(tab) == 5, f"spins: {spins(tab)}"
        assert (shot[0], shot[1]) == (720, 1280), f"screenshot {shot[0]} x {shot[1]}"
        mean, share = png.region_difference(shot, desktop, MACHINE_REGION)
        print(f"    machine region: mean difference {mean:.2f} of 255, {share:.2%} pixels off")
        assert mean < 6 and share < 0.03, "the page's machine does not look like the desktop's"
    finally:
        browser.close()


# A spin that lands a wild (its badge flips and sparkles at rest for as long as it is shown)
# and wins nothing.
WILD_NO_WIN = "1,4,2,3,5,2,5,6,1,3,3,4,5,2,1"


def test_the_machine_at_rest_draws_no_frames(args, page):
    """After a spin that leaves a flipping badge, the page at rest soon draws no frames, while
    its animation frames go on."""
    browser = cdp.Browser()
    try:
        tab = browser.new_tab(720, 1280, 1)
        start(tab, page.url + "?seed=3&simulator&stay&autoplay=1&force-grid=" + WILD_NO_WIN)
        tab.wait_for("orvanti.firstFrameMs !== null", 30)
        deadline = time.time() + 60
        while spins(tab) < 1:
            assert time.time() < deadline, "the autoplay did not spin"
            time.sleep(0.2)
        time.sleep(4)  # the reels stop and the badge is drawn
        tab.evaluate("orvanti.frames()")
        time.sleep(3)
        moving = tab.evaluate("orvanti.frames()")
        time.sleep(15)  # the ornaments come to rest
        tab.evaluate("orvanti.frames()")
        time.sleep(5)
        rest = tab.evaluate("orvanti.frames()")
        print(f"    after the spin: {moving['drawn']:.0f} frames drawn in 3 s; at rest "
              f"{rest['drawn']:.0f} in 5 s of {rest['turns']:.0f} turns "
              f"({rest['turnMs'] / max(rest['turns'], 1):.2f} ms each)")
        assert moving["drawn"] > 0, "the badge did not move after the spin"
        assert rest["turns"] > 100, f"the page's loop ran {rest['turns']} turns in 5 s"
        assert rest["drawn"] == 0, f"{rest['drawn']} frames drawn at rest"
    finally:
        browser.close()


def test_a_frame_redrawn_where_it_changed_is_the_whole_frame(args, page):
    """The canvas keeps its picture and a frame redraws only where it changed: stopped at the
    same turn of the same game (virtual time) while the reels spin, the picture is the one that
    drawing every frame whole (?redraw=whole) gives, to the pixel."""
    turns = 610  # the second spin's reels are stopping one after another
    shots, redrawn = {}, {}
    for mode in ("", "&redraw=whole"):
        browser = cdp.Browser()
        try:
            tab = browser.new_tab(720, 1280, 1)
            start(tab, page.url + f"?seed=3&autoplay=3&virtual-time&frames={turns}{mode}")
            tab.wait_for("orvanti.phase === 'ended'", 120)
            shots[mode] = png.read(tab.screenshot())
            f = tab.evaluate("orvanti.frames()")
            redrawn[mode] = f["redrawnShare"] / max(f["drawn"], 1)
        finally:
            browser.close()
    kept, whole = shots[""], shots["&redraw=whole"]
    off = sum(1 for a, b in zip(kept[2], whole[2]) if a != b)
    print(f"    turn {turns}: frames redrew {redrawn['']:.0%} of the screen on average "
          f"({redrawn['&redraw=whole']:.0%} whole); {off} rows differ")
    assert (kept[0], kept[1]) == (720, 1280)
    assert redrawn[""] < 0.6, "the frames were not redrawn only where they changed"
    assert redrawn["&redraw=whole"] == 1
    assert off == 0, f"{off} rows differ from the whole redraw"


def run_tap_case(page, width, height, scale, use_touch):
    browser = cdp.Browser()
    try:
        tab = browser.new_tab(width, height, scale, mobile=use_touch, touch=use_touch)
        start(tab, page.url + "?seed=7")
        tab.wait_for("orvanti.firstFrameMs !== null", 30)
        # The whole screen fits and is drawn at the device's pixel ratio.
        canvas = tab.evaluate("(c => [c.width, c.height, c.clientWidth, c.clientHeight])"
                              "(document.getElementById('canvas'))")
        assert canvas == [width * scale, height * scale, width, height], f"canvas {canvas}"
        taps = tap_spin_until_a_spin(tab, use_touch)
        print(f"    {width} x {height} at {scale}x, {'touch' if use_touch else 'mouse'}: "
              f"a spin after {taps} taps")
        return browser, tab
    except BaseException:
        browser.close()
        raise


def test_a_tap_on_spin_spins(args, page):
    """A mouse click on SPIN in a desktop-sized page, and a touch on it in a phone-sized one."""
    for width, height, scale, use_touch in [(720, 1280, 1, False), (390, 844, 3, True)]:
        browser, _ = run_tap_case(page, width, height, scale, use_touch)
        browser.close()


def test_reload_keeps_the_record_and_a_second_tab_is_refused(args, page):
    browser, tab = run_tap_case(page, 720, 1280, 1, False)
    try:
        # Let the spin end so that its round is saved, then take what the last save left.
        tab.wait_for(f"(() => {{ try {{ return JSON.parse(atob(Module.FS.readFile('{RECORD}', "
                     "{encoding: 'utf8'}))); } catch (e) { return null; } })()", 10)
        time.sleep(6)
        wait_stored(tab)
        saved = record(tab)
        other = browser.new_tab(720, 1280, 1)
        assert start(other, page.url + "?seed=7") == "refused", "a second tab started a game"
        text = other.evaluate("document.getElementById('message').textContent")
        assert "already open" in text, f"the second tab says: {text!r}"
        other.close()
        tab.call("Page.reload")
        assert start(tab, page.url + "?seed=7") == "running"
        tab.wait_for("orvanti.firstFrameMs !== null", 30)
        reloaded = record(tab)
        for key in ("credits", "level"):
            assert reloaded[key] == saved[key], f"{key}: {saved[key]} saved, {reloaded[key]} after"
        assert reloaded["stats"]["spins"] == saved["stats"]["spins"] >= 1
        print(f"    after reload: credits {reloaded['credits']}, "
              f"spins {reloaded['stats']['spins']}, as saved")
    finally:
        browser.close()


class GameServer:
    """orvanti-server on a free loopback port, serving the page too (--web), with its request
    log read as it comes."""

    def __init__(self, binary, page_dir, data_dir):
        import threading
        self.process = subprocess.Popen([binary, "--port", "0", "--data", data_dir, "--web",
                                         page_dir], stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True)
        self.lines = []
        first = json.loads(self.process.stdout.readline())
        if first.get("msg") != "listening":
            raise RuntimeError(f"orvanti-server did not start: {first}")
        self.url = f"http://127.0.0.1:{first['port']}"
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            try:
                self.lines.append(json.loads(line))
            except ValueError:
                pass

    def answered(self, event, method="GET"):
        return [r for r in list(self.lines) if r.get("msg") == "request" and
                r.get("event") == event and r.get("method") == method and r.get("status") == 200]

    def close(self):
        self.process.terminate()
        self.process.wait(10)


LEADERBOARDS = _button("leaderboardsButton")
SUPPORT = (595, 1035)  # the splash's support button
SUPPORT_CLOSE = (360, 850)  # the Close under the support page's frame (10, 25, 700, 900)


def test_from_the_game_server_the_first_run_restores_and_leaderboards_open(args, page):
    """The game server serves the page itself (one origin, plain HTTP on loopback): a player's
    record goes up with the leaderboards, and a new browser profile with the same device gets
    it back on its first run."""
    if not os.path.exists(args.server):
        raise AssertionError(f"no game server at {args.server}")
    with tempfile.TemporaryDirectory() as data:
        server = GameServer(args.server, args.page, data)
        try:
            url = f"{server.url}/?seed=3&device-id=web-player-1&set=gameServerUrl={server.url}"
            browser = cdp.Browser()
            try:
                tab = browser.new_tab(720, 1280, 1)
                start(tab, url)
                tab.wait_for("orvanti.firstFrameMs !== null", 30)
                # The splash's support button opens the server's page in a frame over the
                # game; the Close under it takes it away.
                tab.click(*content_to_page(tab, *SUPPORT))
                src = tab.wait_for("(p => p && p.src)(document.getElementById('page'))", 20)
                assert src.startswith(server.url + "/get/v2/?event=webviewsupport"), src
                tab.wait_for("(p => p && p.contentWindow && p.dataset.loaded)"
                             "(document.getElementById('page'))", 20)
                tab.click(*content_to_page(tab, *SUPPORT_CLOSE))
                tab.wait_for("!document.getElementById('page')", 20)
                time.sleep(5)  # the splash goes
                tap_spin_until_a_spin(tab, False)
                time.sleep(6)  # the spin ends and its round is over
                before = png.read(tab.screenshot())
                x, y = content_to_page(tab, *LEADERBOARDS)
                # The HUD takes the tap once the round is over (later on a slow machine).
                deadline = time.time() + 60
                while not server.answered("leaderboard") and time.time() < deadline:
                    tab.click(x, y)
                    # The record goes up first, then the boards are asked for: a second tap
                    # while that is on its way would land on the opening overlay.
                    wait = time.time() + 6
                    while time.time() < wait and not server.answered("leaderboard"):
                        time.sleep(0.2)
                assert server.answered("leaderboard"), "no leaderboard request reached the server"
                time.sleep(1.5)
                after = png.read(tab.screenshot())
                mean, _ = png.region_difference(before, after, (60, 200, 600, 800))
                assert mean > 20, f"the leaderboards did not open over the machine ({mean:.1f})"
                uploaded = record(tab)
                assert uploaded["stats"]["spins"] >= 1
            finally:
                browser.close()
            browser = cdp.Browser()  # a new profile: nothing stored, the first run again
            try:
                tab = browser.new_tab(720, 1280, 1)
                start(tab, url)
                restored = tab.wait_for(
                    "(() => { try { const r = JSON.parse(atob(Module.FS.readFile("
                    f"'{RECORD}', {{encoding: 'utf8'}}))); return r.stats.spins == "
                    f"{uploaded['stats']['spins']} && r.credits == {json.dumps(uploaded['credits'])}"
                    " ? r.credits : null; } catch (e) { return null; } })()", 60)
                assert server.answered("userdata"), "no restore reached the server"
                print(f"    support page opened and closed, leaderboards shown; a new profile "
                      f"restored {restored} credits and {uploaded['stats']['spins']} spins")
            finally:
                browser.close()
        finally:
            server.close()


TESTS = [
    test_autoplay_shows_the_desktop_machine,
    test_the_machine_at_rest_draws_no_frames,
    test_a_tap_on_spin_spins,
    test_a_frame_redrawn_where_it_changed_is_the_whole_frame,
    test_reload_keeps_the_record_and_a_second_tab_is_refused,
    test_from_the_game_server_the_first_run_restores_and_leaderboards_open,
]


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--page", default=os.path.join(ROOT, "build", "web"))
    parser.add_argument("--orvanti", default=os.path.join(ROOT, "build", "release", "src", "game",
                                                          "orvanti"))
    parser.add_argument("--server", default=os.path.join(ROOT, "build", "release", "server",
                                                         "orvanti-server"))
    parser.add_argument("--keep", help="a directory for the screenshots taken")
    parser.add_argument("-k", dest="only", help="run only tests whose name holds this")
    args = parser.parse_args()
    page = Page(args.page)
    passed = failed = 0
    try:
        for test in TESTS:
            if args.only and args.only not in test.__name__:
                continue
            print(f"{test.__name__} ...", flush=True)
            began = time.time()
            try:
                test(args, page)
                passed += 1
                print(f"  ok ({time.time() - began:.1f} s)", flush=True)
            except Exception:
                failed += 1
                traceback.print_exc()
                print("  FAILED", flush=True)
    finally:
        page.close()
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
