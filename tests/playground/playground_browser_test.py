#!/usr/bin/env python3
"""The playground page in headless Chromium, driven as a person drives it.

Loads the page on the bundled photo, drags a box, draws a removing outline
and a background brush with pointer events, undoes and redoes with the
buttons and the keys, and checks every mask the page fetches against the
API's and against the same requests replayed on a second server. On a
12 MP photo, at 800 x 600 and 1400 x 900, Fit shows the whole picture and a
message does not move it, and at 100 % scrolled to the far corner the
spinner's Cancel stays in sight and stops the running cut. The box stays
drawn over its result. The list of pictures follows what is shown and has
no blank entry; a refused upload names the file and what it is. Saves
screenshots along the way.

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
    from selenium.webdriver.support.ui import Select, WebDriverWait
    from selenium.common.exceptions import (ElementClickInterceptedException,
                                            ElementNotInteractableException)
except ImportError as e:  # pragma: no cover - depends on the machine
    print(f"skipped: {e}")
    sys.exit(SKIP)

CUT, SOURCE, OUT = sys.argv[1:4] if len(sys.argv) >= 4 else (None, None, None)
SOURCE = SOURCE and os.path.abspath(SOURCE)  # the file input takes absolute paths only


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

    def __init__(self, *pictures):
        pictures = list(pictures) or [os.path.join(SOURCE, "examples", "coffee.png")]
        self.process = subprocess.Popen(
            [CUT, "serve", "--port", "0"] + pictures,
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


def big_photo():
    """The bundled photo at 12 MP in a temporary PNG file (the caller removes it)."""
    photo = Image.open(os.path.join(SOURCE, "examples", "coffee.png")).convert("RGB")
    fd, path = tempfile.mkstemp(suffix=".png")
    os.close(fd)
    photo.resize((4242, 2828), Image.BILINEAR).save(path, compress_level=1)
    return path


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

    def until(self, condition, message, timeout=60):
        """Waits until `condition()` (given the driver) is true."""
        WebDriverWait(self.driver, timeout, poll_frequency=0.02).until(
            lambda d: condition(), message)

    def open_page(self, server, size):
        self.driver.get(server.url + "/")
        self.until(lambda: self.driver.execute_script("return document.body.dataset.picture") == size,
                   "the photo did not load")
        self.wait_idle()

    def set_viewport(self, width, height):
        """The page's viewport in CSS pixels, as a window of that size shows it."""
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        self.until(lambda: self.driver.execute_script("return [innerWidth, innerHeight]")
                   == [width, height], "the viewport did not take its size")

    def rect(self, element_id):
        return self.driver.execute_script(
            "const r = document.getElementById(arguments[0]).getBoundingClientRect();"
            "return {left: r.left, top: r.top, right: r.right, bottom: r.bottom,"
            "        width: r.width, height: r.height};", element_id)

    def client_point(self, x, y):
        """Viewport coordinates of the middle of picture pixel (x, y)."""
        r = self.driver.execute_script(
            "const o = document.getElementById('overlay'), r = o.getBoundingClientRect();"
            "return [r.left, r.top, r.width / o.width, r.height / o.height];")
        return (round(r[0] + (x + 0.5) * r[2]), round(r[1] + (y + 0.5) * r[3]))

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

    def overlay_share(self, x, y1, y2, rgb, within=60):
        """The share of overlay pixels in column x, rows y1..y2, drawn in about `rgb`."""
        return self.driver.execute_script(
            "const [x, y1, y2, rgb, within] = arguments;"
            "const d = document.getElementById('overlay').getContext('2d')"
            "  .getImageData(x, y1, 1, y2 - y1 + 1).data;"
            "let n = 0;"
            "for (let i = 0; i < d.length; i += 4)"
            "  if (d[i + 3] > 128 && [0, 1, 2].every(k => Math.abs(d[i + k] - rgb[k]) <= within)) ++n;"
            "return n / (y2 - y1 + 1);", x, y1, y2, list(rgb), within)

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
        self.server.post("/api/reset", None)  # the class's server may show an earlier test's cut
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
        self.assertEqual(self.buttons(), (True, False))  # the first box can be undone too
        masks.append(self.page_mask())
        self.assertGreater(object_share(masks[-1], (150, 100, 400, 300)), 0.5)
        self.assertEqual(object_share(masks[-1], (0, 0, 60, 400)), 0)
        outline = d.execute_script("return window.playground.outline")
        self.assertGreater(sum(len(c) for c in outline), 100)
        # The box stays drawn (dashed, as while dragging) over its result.
        box_colour = (0, 224, 255)
        self.assertGreater(self.overlay_share(box["body"]["x1"], 20, 380, box_colour), 0.3)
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
        # The next gesture's result is not the box's: the box is gone.
        self.assertEqual(self.overlay_share(box["body"]["x1"], 20, 380, box_colour), 0)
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

    # ---- layout on a large photo --------------------------------------------------

    def picture_area(self):
        """The viewport's content box (inside its padding) and the window's height."""
        return self.driver.execute_script(
            "const v = document.getElementById('viewport'), r = v.getBoundingClientRect(),"
            "      s = getComputedStyle(v);"
            "return {left: r.left + parseFloat(s.paddingLeft), top: r.top + parseFloat(s.paddingTop),"
            "        right: r.left + v.clientWidth - parseFloat(s.paddingRight),"
            "        bottom: r.top + v.clientHeight - parseFloat(s.paddingBottom),"
            "        window: innerHeight};")

    def assert_fits(self, what):
        """Fit: the whole picture lies in the viewport, which the window shows
        whole, and fills it across or down."""
        area, picture = self.picture_area(), self.rect("overlay")
        self.assertLessEqual(area["bottom"], area["window"], what)
        for side in ("left", "top"):
            self.assertGreaterEqual(picture[side], area[side] - 0.5, (what, area, picture))
        for side in ("right", "bottom"):
            self.assertLessEqual(picture[side], area[side] + 0.5, (what, area, picture))
        self.assertLessEqual(min(area["right"] - picture["right"], area["bottom"] - picture["bottom"]),
                             1.5, (what, area, picture))

    def assert_in_sight(self, element_id, what):
        """The element lies inside the window and nothing covers its middle."""
        r = self.rect(element_id)
        size = self.driver.execute_script("return [innerWidth, innerHeight]")
        self.assertTrue(r["left"] >= 0 and r["top"] >= 0 and r["right"] <= size[0]
                        and r["bottom"] <= size[1], (what, r, size))
        on_top = self.driver.execute_script(
            "const e = document.getElementById(arguments[0]);"
            "return e.contains(document.elementFromPoint(arguments[1], arguments[2]));",
            element_id, (r["left"] + r["right"]) / 2, (r["top"] + r["bottom"]) / 2)
        self.assertTrue(on_top, f"{what}: {element_id} is covered")

    def spinner_shown(self):
        return self.driver.find_element(By.ID, "busy").is_displayed()

    def test_fit_messages_and_the_spinner_on_a_large_photo(self):
        path = big_photo()
        server = Server(path)
        os.remove(path)
        try:
            for width, height in ((800, 600), (1400, 900)):
                with self.subTest(window=f"{width} x {height}"):
                    self.set_viewport(width, height)
                    self.open_page(server, "4242x2828")
                    self.check_large_photo(server, f"{width}x{height}")
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
            server.stop()

    def check_large_photo(self, server, window):
        d = self.driver
        # Fit, whatever the toolbar's height, with a message shown or not;
        # the message moves nothing.
        self.assert_fits("fit")
        where = self.rect("overlay")
        self.choose("tool", "box")
        self.drag([(2000, 1400), (2000, 1400)])
        self.assertTrue(d.find_element(By.ID, "error").is_displayed())
        self.assert_fits("fit with a message")
        self.assertEqual(self.rect("overlay"), where)
        d.find_element(By.ID, "error-close").click()
        self.assertFalse(d.find_element(By.ID, "error").is_displayed())
        self.assertEqual(self.rect("overlay"), where)

        # 100 %, scrolled to the far corner: the page itself does not scroll.
        d.find_element(By.ID, "zoom").click()
        self.assertEqual(round(self.rect("overlay")["width"]), 4242)
        scrolled = d.execute_script(
            "const v = document.getElementById('viewport'); v.scrollTo(v.scrollWidth, v.scrollHeight);"
            "return [v.scrollLeft, v.scrollTop, document.scrollingElement.scrollTop];")
        self.assertGreater(scrolled[0], 0)
        self.assertGreater(scrolled[1], 0)
        self.assertEqual(scrolled[2], 0)
        where = self.rect("overlay")

        # A box runs to its end with the spinner and Cancel in sight; its
        # request is held back until they have been looked at and the
        # screenshot is taken.
        d.execute_script(
            "const send = window.fetch; window.fetch = (url, init) => {"
            "  window.fetch = send;"
            "  return new Promise(r => { window.releaseHeldRequest = r; })"
            "    .then(() => send(url, init)); };")
        d.execute_script("window.playground.sendGesture('/api/box', {x1: 509, y1: 70, x2: 3408, y2: 2772})")
        try:
            self.until(self.spinner_shown, "no spinner")
            self.assert_in_sight("busy", "the spinner")
            self.assert_in_sight("cancel", "the Cancel button")
            self.screenshot(f"playground-spinner-{window}.png")
        finally:
            d.execute_script("window.releaseHeldRequest && window.releaseHeldRequest()")
        self.wait_idle()
        self.assertEqual(self.shown_state()["lastGesture"]["outcome"], "done")
        self.assertFalse(self.spinner_shown())
        # Its quick result was drawn before its answer, and is gone now.
        entry = d.execute_script("return window.playground.log.at(-1)")
        self.assertIn("earlyMs", entry)
        self.assertLess(entry["earlyMs"], entry["ms"])
        self.assertIsNone(d.execute_script("return window.playground.early"))

        # A second box cancelled with the spinner's button: the cut shown and
        # its history stay. The spinner shows at once here, so that the
        # button is there while the cut runs however fast the machine cuts;
        # should the box still end before the click lands, it counts as a
        # plain box and another is cancelled.
        d.execute_script("window.playground.spinnerDelayMs = 0")
        box = "window.playground.sendGesture('/api/box', {x1: 480, y1: 60, x2: 3420, y2: 2790})"
        # In the page itself, so that nothing can change between looking and
        # clicking: as soon as the spinner shows, Cancel must lie inside the
        # window with nothing over its middle, and is clicked there.
        click_cancel_when_shown = """
            const done = arguments[0];
            const busy = document.getElementById("busy");
            const cancel = document.getElementById("cancel");
            let started = false;
            const look = () => {
              if (!busy.hidden) {
                const r = cancel.getBoundingClientRect();
                const x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
                const inside = r.left >= 0 && r.top >= 0 && r.right <= innerWidth &&
                               r.bottom <= innerHeight;
                if (!inside || !cancel.contains(document.elementFromPoint(x, y)))
                  return done("covered or out of sight: " + JSON.stringify(r));
                document.elementFromPoint(x, y).click();
                return done("clicked");
              }
              const pending = document.body.dataset.pending !== "0";
              if (started && !pending) return done("ended");
              started = started || pending;
              setTimeout(look, 5);
            };
            look();"""
        for attempt in range(8):
            before = server.get("/api/mask.raw")
            could_undo = self.shown_state()["canUndo"]
            d.execute_script(box)
            seen = d.execute_async_script(click_cancel_when_shown)
            self.assertIn(seen, ("clicked", "ended"), "the Cancel button")
            self.wait_idle()
            outcome = self.shown_state()["lastGesture"]["outcome"]
            if outcome == "cancelled":
                break
            self.assertEqual(outcome, "done")
            print(f"{window}: the box ended before the click on Cancel (attempt {attempt + 1})")
        d.execute_script("window.playground.spinnerDelayMs = 150")
        self.assertEqual(outcome, "cancelled")
        self.assertTrue(self.shown_state()["hasResult"])
        self.assertEqual(self.shown_state()["canUndo"], could_undo)
        self.assertEqual(server.get("/api/mask.raw"), before)
        self.assertFalse(self.spinner_shown())
        self.assertIn("Cancelled", d.find_element(By.ID, "error-text").text)
        self.assertEqual(self.rect("overlay"), where)

    # ---- messages, the cut-out view before a result, the list of pictures ---------

    def test_a_box_over_the_whole_picture_shows_its_result_with_the_warning(self):
        d = self.driver
        self.open_page(self.server, "600x400")
        d.find_element(By.ID, "reset").click()
        self.wait_idle()
        # Before a result the cut-out view shows the photo, to draw the box on.
        self.choose("view", "cutout")
        self.wait_idle()
        opaque = d.execute_script(
            "const c = document.getElementById('photo');"
            "const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
            "for (let i = 3; i < d.length; i += 4) if (d[i] !== 255) return false; return true;")
        self.assertTrue(opaque)
        self.choose("tool", "box")
        self.drag([(0, 0), (300, 200), (599, 399)])
        self.assertEqual(self.shown_state()["lastGesture"]["outcome"], "whole-picture")
        self.assertTrue(self.shown_state()["hasResult"])
        message = d.find_element(By.ID, "error")
        self.assertTrue(message.is_displayed())
        self.assertIn("warning", message.get_attribute("class"))
        self.assertEqual(d.find_element(By.ID, "error-text").text,
                         "the box covers the whole picture: draw it around the object")
        self.choose("view", "preview")
        self.wait_idle()

    def test_the_list_of_pictures_follows_what_is_shown(self):
        d = self.driver
        coffee = os.path.join(SOURCE, "examples", "coffee.png")
        fd, disc = tempfile.mkstemp(suffix="-disc.png")
        os.close(fd)
        photo = Image.new("RGB", (300, 200), (140, 140, 150))
        photo.paste((220, 30, 30), (120, 60, 180, 140))
        photo.save(disc)
        server = Server(coffee, disc)  # which reads it when it is chosen

        def shown():
            return d.execute_script(
                "const s = document.getElementById('pictures');"
                "return [s.value, s.selectedOptions[0].text];")

        def entries():
            """Every entry of the list: its text, and whether it is hidden."""
            return d.execute_script(
                "return [...document.getElementById('pictures').options]"
                "  .map(o => [o.text, o.hidden || getComputedStyle(o).display === 'none']);")

        def choose(value, size):
            # As a person does: press on the list, then pick the entry.
            d.find_element(By.ID, "pictures").click()
            # Open, the list has no blank or hidden entry.
            for text, hidden in entries():
                self.assertTrue(text and not hidden, entries())
            d.find_element(By.CSS_SELECTOR, f"#pictures option[value='{value}']").click()
            self.until(lambda: d.execute_script("return document.body.dataset.picture") == size,
                       f"picture {value} did not load")
            self.wait_idle()

        try:
            self.open_page(server, "600x400")
            self.assertEqual(shown(), ["0", "coffee.png"])
            self.assertEqual(entries(), [["coffee.png", False], [os.path.basename(disc), False]])
            choose("1", "300x200")
            self.assertEqual(shown(), ["1", os.path.basename(disc)])
            # After a reload.
            self.open_page(server, "300x200")
            self.assertEqual(shown(), ["1", os.path.basename(disc)])
            # The entry shown, chosen again, starts afresh on it.
            self.choose("tool", "box")
            self.drag([(100, 40), (200, 160)])
            self.assertTrue(self.shown_state()["hasResult"])
            choose("1", "300x200")
            self.until(lambda: not self.shown_state()["hasResult"], "the picture was not opened again")
            self.assertIsNone(self.shown_state()["lastGesture"])
            self.assertEqual(shown(), ["1", os.path.basename(disc)])
            # After an upload; then back to the first.
            d.find_element(By.ID, "upload").send_keys(coffee)
            self.until(lambda: self.shown_state()["picture"] == "upload", "the upload was not shown")
            self.wait_idle()
            self.assertEqual(shown(), ["upload", "Uploaded photo"])
            self.assertEqual([text for text, _ in entries()],
                             ["coffee.png", os.path.basename(disc), "Uploaded photo"])
            choose("0", "600x400")
            self.assertEqual(shown(), ["0", "coffee.png"])
            self.assertEqual(self.shown_state()["picture"], "coffee.png")
            self.assertEqual(len(entries()), 2)  # no upload shown, no entry for one
        finally:
            server.stop()
            os.remove(disc)

    def test_an_upload_error_names_the_file_and_what_is_wrong(self):
        d = self.driver
        self.open_page(self.server, "600x400")
        before = self.shown_state()["picture"]
        folder = tempfile.mkdtemp(prefix="zorvse-upload-")
        gif = os.path.join(folder, "not-a-photo.gif")
        Image.new("RGB", (40, 30), (200, 30, 30)).save(gif)
        try:
            d.find_element(By.ID, "upload").send_keys(gif)
            self.until(lambda: d.find_element(By.ID, "error").is_displayed(), "no message")
            self.wait_idle()
            self.assertEqual(d.find_element(By.ID, "error-text").text,
                             "upload: 'not-a-photo.gif' is a GIF picture; the playground takes "
                             "PNG and JPEG files")
            self.assertEqual(self.shown_state()["picture"], before)
        finally:
            shutil.rmtree(folder, ignore_errors=True)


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
