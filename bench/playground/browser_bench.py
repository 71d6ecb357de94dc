#!/usr/bin/env python3
"""The playground's gestures as the user waits for them in the browser.

Serves the bundled photo scaled to 2 MP and 12 MP, opens the page in
headless Chromium and runs box, removing outline, background brush and undo
through the page (its own request code), timing each from sending to the
result drawn; beside it the time the kit took inside the server. Prints
medians and the load average.

    /usr/bin/python3 bench/playground/browser_bench.py BUILD_DIR [RUNS]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(TOP, "build", "release")
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
CUT = os.path.join(BUILD, "tools", "zorvse-cut", "zorvse-cut")


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def gestures(s):
    def p(points):
        return [[int(x * s), int(y * s)] for x, y in points]
    return [
        ("box", "/api/box", {"x1": int(72 * s), "y1": int(10 * s), "x2": int(482 * s), "y2": int(392 * s)}),
        ("outline remove", "/api/outline",
         {"mode": "remove", "points": p([(400, 60), (490, 60), (490, 200), (400, 200)])}),
        ("brush bg", "/api/brush",
         {"mode": "bg", "radius": int(10 * s), "points": p([(150, 370), (250, 378), (350, 375)])}),
        ("undo", "/api/undo", None),
    ]


def bench(driver, megapixels, view):
    photo = Image.open(os.path.join(TOP, "examples", "coffee.png")).convert("RGB")
    s = (megapixels * 1e6 / (photo.width * photo.height)) ** 0.5
    big = photo.resize((round(photo.width * s), round(photo.height * s)), Image.BICUBIC)
    s = big.width / 600
    fd, path = tempfile.mkstemp(suffix=".png")
    os.close(fd)
    big.save(path, compress_level=1)
    server = subprocess.Popen([CUT, "serve", "--port", "0", path], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    url = server.stdout.readline().strip().rsplit(" ", 1)[-1]
    try:
        driver.get(url)
        want = f"{big.width}x{big.height}"
        while driver.execute_script("return document.body.dataset.picture") != want:
            time.sleep(0.05)
        if view == "cutout":
            driver.execute_script("document.querySelector('input[value=cutout]').click()")
        list_ = gestures(s)
        page = {name: [] for name, _, _ in list_}
        kit = {name: [] for name, _, _ in list_}
        for _ in range(RUNS):
            for name, api, body in list_:
                entry = driver.execute_async_script(
                    "const [path, body, done] = arguments;"
                    "window.playground.sendGesture(path, body === null ? undefined : body)"
                    "  .then(() => done([window.playground.log.at(-1).ms,"
                    "                    window.playground.state.lastGesture.ms]));", api, body)
                page[name].append(entry[0])
                kit[name].append(entry[1])
        print(f"\n{big.width} x {big.height} ({big.width * big.height / 1e6:.1f} MP), {view} view, "
              f"{RUNS} runs, load average {load_average()}")
        print(f"  {'gesture':15} {'in server ms':>12} {'page ms':>10} {'overhead ms':>12} {'overhead':>9}")
        for name in page:
            k, p = statistics.median(kit[name]), statistics.median(page[name])
            print(f"  {name:15} {k:12.1f} {p:10.1f} {p - k:12.1f} {100 * (p - k) / p:8.1f}%")
    finally:
        server.terminate()
        server.wait()
        server.stdout.close()
        os.remove(path)


def main():
    chromium = os.environ.get("ZORVSE_CHROMIUM") or shutil.which("chromium")
    driver_path = os.environ.get("ZORVSE_CHROMEDRIVER") or shutil.which("chromedriver")
    profile = tempfile.mkdtemp(prefix="zorvse-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--window-size=1300,900", f"--user-data-dir={profile}"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service(driver_path), options=options)
    driver.set_script_timeout(300)
    print("The page's gestures: from sending to the result drawn (page ms), against the kit's\n"
          "time inside the server; overhead = page - server kit, as a share of page. Medians.")
    try:
        for mp in (2, 12):
            for view in ("preview", "cutout"):
                bench(driver, mp, view)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
    print(f"\nload average at the end {load_average()}")


if __name__ == "__main__":
    main()
