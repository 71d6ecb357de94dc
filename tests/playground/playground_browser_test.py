#!/usr/bin/env python3
"""The playground page in headless Chromium, driven as a person drives it.

Loads the page on the bundled photo, drags a box, draws a removing outline
and a background brush with pointer events, undoes and redoes with the
buttons and the keys, and checks every mask the page fetches against the
API's and against the same requests replayed on a second server. Saves
screenshots after the box and after the brush.

    playground_browser_test.py ZORVSE_CUT SOURCE_DIR OUT_DIR

Exits 77 (skipped) without Chromium, chromedriver or selenium. Chromium and
chromedriver come from PATH, or from ZORVSE_CHROMIUM / ZORVSE_CHROMEDRIVER.
"""
import base64
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

SKIP = 77

try:
    from PIL import Image
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    from selenium.webdriver.common.actions.pointer_input import PointerInput
    from selenium.webdriver.common.actions import interaction
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.common.exceptions import ElementNotInteractableException
except ImportError as e:  # pragma: no cover - depends on the machine
    print(f"skipped: {e}")
    sys.exit(SKIP)

CUT, SOURCE, OUT = sys.argv[1:4] if len(sys.argv) >= 4 else (None, None, None)


def find(setting, *names):
    if os.environ.get(setting):
        path = os.environ[setting]
        return path if os.access(path, os.X_OK) else None
    for n in names:
        path = shutil.which(n)
        if path:
            return path
    return None


class Server:
    """zorvse-cut serve --port 0 on the bundled photo, or on `picture`."""

    def __init__(self, picture=None):
        picture = picture or os.path.join(SOURCE, "examples", "coffee.png")
        self.process = subprocess.Popen(
            [CUT, "serve", "--port", "0", picture],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        self.url = line.strip().rsplit(" ", 1)[-1].rstrip("/")

    def post(self, path, body):
        data = b"" if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.url + path, data=data, method="POST",
                                     headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(req, timeout=120) as r:
            return json.load(r)

    def get(self, path):
        with urllib.request.urlopen(self.url + path, timeout=120) as r:
            return r.read()

    def mask(self):
        return Image.open(io.BytesIO(self.get("/api/mask.png"))).convert("L")

    def stop(self):
        self.process.terminate()
        code = self.process.wait(timeout=30)
        self.process.stdout.close()
        return code


def differing(a, b):
    """The number of pixels where two masks differ."""
    assert a.size == b.size, (a.size, b.size)
    return sum(x != y for x, y in zip(a.tobytes(), b.tobytes()))


def object_share(mask, box):
    """The share of object pixels of `mask` inside box (x1, y1, x2, y2)."""
    crop = mask.crop(box).tobytes()
    return sum(1 for v in crop if v) / len(crop)


class PlaygroundPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server()
        cls.profile = tempfile.mkdtemp(prefix="zorvse-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--window-size=1300,900",
                     f"--user-data-dir={cls.profile}"):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        cls.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        cls.driver.set_script_timeout(60)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.stop()
        shutil.rmtree(cls.profile, ignore_errors=True)

    # ---- helpers -------------------------------------------------------------

    def wait_idle(self, timeout=60):
        """Until the page has no request in flight and its gesture queue is empty."""
        end = time.time() + timeout
        while time.time() < end:
            idle = self.driver.execute_async_script(
                "const done = arguments[0];"
                "window.playground.queue.then(() => done(document.body.dataset.pending === '0'));")
            if idle:
                return
            time.sleep(0.05)
        self.fail("the page stayed busy")

    def open_page(self, server, size):
        self.driver.get(server.url + "/")
        end = time.time() + 60
        while self.driver.execute_script("return document.body.dataset.picture") != size:
            self.assertLess(time.time(), end, "the photo did not load")
            time.sleep(0.05)
        self.wait_idle()

    def client_point(self, x, y):
        """Viewport coordinates of the middle of picture pixel (x, y)."""
        r = self.driver.execute_script(
            "const r = document.getElementById('overlay').getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height];")
        return (round(r[0] + (x + 0.5) * r[2] / 600), round(r[1] + (y + 0.5) * r[3] / 400))

    def drag(self, points):
        """A mouse drag through picture points, with pointer events."""
        builder = ActionBuilder(self.driver, mouse=PointerInput(interaction.POINTER_MOUSE, "mouse"))
        first = self.client_point(*points[0])
        builder.pointer_action.move_to_location(*first)
        builder.pointer_action.pointer_down()
        for p in points[1:]:
            builder.pointer_action.move_to_location(*self.client_point(*p))
        builder.pointer_action.pointer_up()
        builder.perform()
        self.wait_idle()

    def choose(self, name, value):
        self.driver.find_element(By.CSS_SELECTOR, f"input[name={name}][value={value}]").click()

    def page_mask(self):
        """The mask the page downloads: its mask link, fetched inside the page."""
        data = self.driver.execute_async_script(
            "const done = arguments[0];"
            "fetch(document.getElementById('download-mask').href)"
            "  .then(r => r.arrayBuffer())"
            "  .then(b => { let s = ''; for (const c of new Uint8Array(b)) s += String.fromCharCode(c);"
            "               done(btoa(s)); });")
        return Image.open(io.BytesIO(base64.b64decode(data))).convert("L")

    def shown_state(self):
        return self.driver.execute_script("return window.playground.state;")

    def buttons(self):
        return (self.driver.find_element(By.ID, "undo").is_enabled(),
                self.driver.find_element(By.ID, "redo").is_enabled())

    def screenshot(self, name):
        os.makedirs(OUT, exist_ok=True)
        path = os.path.join(OUT, name)
        self.driver.save_screenshot(path)
        print(f"screenshot: {path}")

    # ---- the session ------------------------------------------------------------

    def test_gestures_undo_redo_and_the_masks_the_page_gets(self):
        d = self.driver
        self.open_page(self.server, "600x400")
        self.assertEqual(self.buttons(), (False, False))

        masks = []  # the page's mask after each gesture

        # A box around the cup and saucer.
        self.choose("tool", "box")
        self.drag([(72, 10), (200, 150), (482, 392)])
        box = d.execute_script("return window.playground.log[0]")
        self.assertEqual(box["path"], "/api/box")
        for key, want in (("x1", 72), ("y1", 10), ("x2", 482), ("y2", 392)):
            self.assertLessEqual(abs(box["body"][key] - want), 1, box)
        self.assertTrue(self.shown_state()["hasResult"])
        masks.append(self.page_mask())
        self.assertGreater(object_share(masks[-1], (150, 100, 400, 300)), 0.5)
        self.assertEqual(object_share(masks[-1], (0, 0, 60, 400)), 0)
        outline = d.execute_script("return window.playground.outline")
        self.assertGreater(sum(len(c) for c in outline), 100)
        self.screenshot("playground-after-box.png")

        # A removing outline over the saucer's right part.
        self.choose("tool", "outline-remove")
        region = [(400, 60), (445, 55), (490, 60), (495, 130), (490, 200), (445, 205), (400, 200)]
        self.drag(region + [(400, 130)])
        masks.append(self.page_mask())
        inside = (410, 70, 480, 190)
        print("removing outline: object share inside %.2f before, %.2f after; %d pixels changed"
              % (object_share(masks[-2], inside), object_share(masks[-1], inside),
                 differing(masks[-2], masks[-1])))
        self.assertGreater(differing(masks[-2], masks[-1]), 0)
        self.assertLessEqual(object_share(masks[-1], inside), object_share(masks[-2], inside))
        self.assertEqual(self.buttons(), (True, False))

        # A background brush across the bottom of the saucer.
        self.choose("tool", "brush-bg")
        d.execute_script("const r = document.getElementById('radius'); r.value = 10;"
                         "r.dispatchEvent(new Event('input'));")
        self.drag([(150, 370), (200, 375), (250, 378), (300, 378), (350, 375)])
        brush = d.execute_script("return window.playground.log[2]")
        self.assertEqual((brush["path"], brush["body"]["mode"], brush["body"]["radius"]),
                         ("/api/brush", "bg", 10))
        masks.append(self.page_mask())
        self.assertEqual(object_share(masks[-1], (200, 372, 300, 380)), 0)
        self.screenshot("playground-after-brush.png")

        # The page's masks are the API's, and the same requests on a fresh
        # server give the same masks.
        self.assertEqual(differing(masks[-1], self.server.mask()), 0)
        replay = Server()
        try:
            log = d.execute_script("return window.playground.log")
            self.assertEqual(len(log), 3)
            for entry, mask in zip(log, masks):
                answer = replay.post(entry["path"], entry["body"])
                self.assertEqual(answer["outcome"], "done")
                self.assertEqual(differing(replay.mask(), mask), 0, entry["path"])
        finally:
            replay.stop()

        # Undo and redo with the buttons and the keys.
        steps = [
            (lambda: d.find_element(By.ID, "undo").click(), 1, (True, True)),
            (lambda: d.find_element(By.ID, "redo").click(), 2, (True, False)),
            (lambda: ActionChains(d).key_down(Keys.CONTROL).send_keys("z").key_up(Keys.CONTROL).perform(),
             1, (True, True)),
            (lambda: ActionChains(d).key_down(Keys.CONTROL).send_keys("y").key_up(Keys.CONTROL).perform(),
             2, (True, False)),
            (lambda: ActionChains(d).key_down(Keys.CONTROL).send_keys("z").key_up(Keys.CONTROL).perform(),
             1, (True, True)),
            (lambda: ActionChains(d).key_down(Keys.CONTROL).key_down(Keys.SHIFT).send_keys("z")
             .key_up(Keys.SHIFT).key_up(Keys.CONTROL).perform(), 2, (True, False)),
        ]
        for i, (act, want, buttons) in enumerate(steps):
            act()
            self.wait_idle()
            self.assertEqual(differing(self.page_mask(), masks[want]), 0, f"undo/redo step {i}")
            self.assertEqual(self.buttons(), buttons, f"undo/redo step {i}")

        # The cut-out view shows the photo where the mask is object, and
        # nothing elsewhere.
        self.choose("view", "cutout")
        self.wait_idle()
        mismatches = d.execute_async_script(
            "const done = arguments[0];"
            "const c = document.getElementById('photo');"
            "const alpha = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
            "fetch('/api/mask.png').then(r => r.blob()).then(createImageBitmap).then(m => {"
            "  const s = new OffscreenCanvas(m.width, m.height); const x = s.getContext('2d');"
            "  x.drawImage(m, 0, 0); const mask = x.getImageData(0, 0, m.width, m.height).data;"
            "  let bad = 0; for (let i = 3; i < alpha.length; i += 4) bad += (alpha[i] > 0) !== (mask[i - 1] > 0);"
            "  done(bad); });")
        self.assertEqual(mismatches, 0)
        self.screenshot("playground-cutout.png")
        self.choose("view", "preview")

        # Errors appear in the page, not in an alert: a click is not a box,
        # and the server's refusal of a point outside the picture.
        self.choose("tool", "box")
        self.drag([(100, 100), (100, 100)])
        self.assertTrue(d.find_element(By.ID, "error").is_displayed())
        self.assertIn("rectangle", d.find_element(By.ID, "error-text").text)
        d.execute_script("window.playground.sendGesture('/api/box', {x1: -5, y1: 0, x2: 50, y2: 50})")
        self.wait_idle()
        self.assertIn("lies outside the 600 x 400 picture", d.find_element(By.ID, "error-text").text)
        self.screenshot("playground-error.png")
        self.assertEqual(differing(self.page_mask(), masks[2]), 0)

        # 100 % shows the picture's pixels one to one.
        d.find_element(By.ID, "zoom").click()
        width = d.execute_script("return document.getElementById('overlay').getBoundingClientRect().width")
        self.assertEqual(round(width), 600)

    def test_the_spinners_cancel_button_stops_a_running_cut(self):
        # The photo at 12 MP, so that the box cut runs long enough to click.
        photo = Image.open(os.path.join(SOURCE, "examples", "coffee.png")).convert("RGB")
        fd, path = tempfile.mkstemp(suffix=".png")
        os.close(fd)
        photo.resize((4242, 2828), Image.BILINEAR).save(path, compress_level=1)
        server = Server(path)
        os.remove(path)
        try:
            self.open_page(server, "4242x2828")
            d = self.driver
            box = "window.playground.sendGesture('/api/box', {x1: 509, y1: 70, x2: 3408, y2: 2772})"

            def wait_for_spinner():
                end = time.time() + 30
                while not d.find_element(By.ID, "busy").is_displayed():
                    self.assertLess(time.time(), end, "no spinner")
                    time.sleep(0.01)

            # A first cut runs to its end, with the spinner on screen meanwhile;
            # its request is held back a moment so the screenshot catches it.
            d.execute_script(
                "const send = window.fetch; window.fetch = (url, init) => {"
                "  window.fetch = send;"
                "  return new Promise(r => setTimeout(r, 1500)).then(() => send(url, init)); };")
            d.execute_script(box)
            wait_for_spinner()
            self.screenshot("playground-spinner.png")
            self.wait_idle()
            self.assertEqual(self.shown_state()["lastGesture"]["outcome"], "done")
            before = server.get("/api/mask.raw")
            # A brush is cancelled from the spinner (tried again should it
            # end before the click lands): the cut shown stays.
            brush = ("window.playground.sendGesture('/api/brush', {mode: 'bg', radius: 70,"
                     " points: [[1060, 2615], [2120, 2670], [3180, 2650]]})")
            for _ in range(3):
                d.execute_script(brush)
                wait_for_spinner()
                try:
                    d.find_element(By.ID, "cancel").click()
                except ElementNotInteractableException:
                    pass
                self.wait_idle()
                state = self.shown_state()
                if state["lastGesture"]["outcome"] == "cancelled":
                    break
            self.assertEqual(state["lastGesture"]["outcome"], "cancelled")
            self.assertTrue(state["hasResult"])
            self.assertEqual(server.get("/api/mask.raw"), before)
            self.assertFalse(d.find_element(By.ID, "busy").is_displayed())
            self.assertIn("Cancelled", d.find_element(By.ID, "error-text").text)
        finally:
            server.stop()


if __name__ == "__main__":
    if not CUT:
        print(__doc__)
        sys.exit(2)
    CHROMIUM = find("ZORVSE_CHROMIUM", "chromium", "chromium-browser", "google-chrome")
    CHROMEDRIVER = find("ZORVSE_CHROMEDRIVER", "chromedriver")
    if not CHROMIUM or not CHROMEDRIVER:
        print("skipped: no chromium or chromedriver on PATH (or ZORVSE_CHROMIUM, ZORVSE_CHROMEDRIVER)")
        sys.exit(SKIP)
    result = unittest.main(argv=[sys.argv[0]], exit=False).result
    sys.exit(0 if result.wasSuccessful() else 1)
