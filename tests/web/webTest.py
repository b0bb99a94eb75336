#!/usr/bin/python3
"""The web build in a real headless Chromium, as a player sees it.

Serves the pages of build/web on 127.0.0.1, opens them in Debian's chromium driven through the
DevTools protocol, and checks what a player notices: the first frame, the start room centred on
black, an arrow key, the overview, a broken room file, that a seed gives the desktop's dungeon, and
that recordings replay to the same states in the browser and on the desktop.

usage: webTest.py PAGES_DIR DESKTOP_CAIRNHOLT
Exit status 0 when every check passed (a check that cannot run yet says so and is skipped).
"""

import base64
import functools
import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

import websocket

CANVAS_WIDTH, CANVAS_HEIGHT = 1080, 720
ROOM_WIDTH, ROOM_HEIGHT = 640, 480
# The FPS read-out in the top left corner is drawn over everything.
READOUT_BOX = (0, 0, 200, 50)
# The seed of every page the checks open (a game that does not know --seed yet draws any dungeon):
# the key check presses Down where the start room has a room below, else toward one beside it.
SEED = 7
FIRST_FRAME_SECONDS = 10.0
SETTLE_SECONDS = 1.5
# How long a key's effect may take to show on a busy machine; the checks look every quarter second.
RESPONSE_SECONDS = 6.0


# --- Serving the pages ---

class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass


def servePages(pagesDir):
    handler = functools.partial(QuietHandler, directory=pagesDir)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# --- Chromium through the DevTools protocol ---

def chromiumCommand():
    for name in (os.environ.get("CAIRNHOLT_CHROMIUM", ""), "chromium", "chromium-browser"):
        if name and shutil.which(name):
            return shutil.which(name)
    return None


class Browser:
    def __init__(self, executable):
        self.profile = tempfile.mkdtemp(prefix="cairnholt-chromium-")
        arguments = [executable, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--user-data-dir=" + self.profile, "--remote-debugging-port=0",
                     "--window-size=1200,900", "--use-gl=angle", "--use-angle=swiftshader",
                     "--enable-unsafe-swiftshader", "about:blank"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            arguments.insert(1, "--no-sandbox")
        self.process = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.port = self._debuggingPort()

    def _debuggingPort(self):
        portFile = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if os.path.exists(portFile):
                with open(portFile) as lines:
                    first = lines.readline().strip()
                if first:
                    return int(first)
            if self.process.poll() is not None:
                raise RuntimeError("chromium ended at start-up with status %d" % self.process.returncode)
            time.sleep(0.1)
        raise RuntimeError("chromium opened no DevTools port within 20 s")

    def newPage(self):
        request = urllib.request.Request("http://127.0.0.1:%d/json/new?about:blank" % self.port, method="PUT")
        with urllib.request.urlopen(request, timeout=10) as answer:
            target = json.load(answer)
        return Page(target["webSocketDebuggerUrl"])

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    """One tab: commands answered in order, console lines and page errors collected as they come."""

    def __init__(self, socketUrl):
        self.socket = websocket.create_connection(socketUrl, timeout=30, suppress_origin=True)
        self.nextId = 0
        self.console = []
        self.errors = []
        self.call("Runtime.enable")
        self.call("Page.enable")

    def call(self, method, **params):
        self.nextId += 1
        self.socket.send(json.dumps({"id": self.nextId, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.nextId:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self._event(message)

    def _event(self, message):
        method = message.get("method")
        params = message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            self.console.append(" ".join(str(arg.get("value", arg.get("description", ""))) for arg in params["args"]))
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            self.errors.append(details.get("exception", {}).get("description", details.get("text", "")))

    def pump(self, seconds):
        """Collects events for the given time."""
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            self.socket.settimeout(left)
            try:
                self._event(json.loads(self.socket.recv()))
            except websocket.WebSocketTimeoutException:
                return
            finally:
                self.socket.settimeout(30)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def open(self, url):
        self.console.clear()
        self.errors.clear()
        self.call("Page.navigate", url=url)

    def holdKey(self, key, code, keyCode, text=None):
        """Presses a key for 100 ms, as a player does."""
        down = {"type": "keyDown", "key": key, "code": code, "windowsVirtualKeyCode": keyCode,
                "nativeVirtualKeyCode": keyCode}
        if text:
            down["text"] = text
        self.call("Input.dispatchKeyEvent", **down)
        self.pump(0.1)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code, windowsVirtualKeyCode=keyCode,
                  nativeVirtualKeyCode=keyCode)

    def canvasPicture(self):
        """The canvas as the player sees it, one (r, g, b) per pixel, row by row."""
        box = self.evaluate("(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
                            " return [r.x, r.y, r.width, r.height]; })()")
        shot = self.call("Page.captureScreenshot", format="png",
                         clip={"x": box[0], "y": box[1], "width": box[2], "height": box[3], "scale": 1})
        return Picture(base64.b64decode(shot["data"]))

    def close(self):
        self.socket.close()


class Picture:
    def __init__(self, png):
        # ImageMagick (a package of the set-up) turns the PNG into plain RGB bytes.
        rgb = subprocess.run(["convert", "png:-", "-depth", "8", "rgb:-"], input=png, stdout=subprocess.PIPE,
                             check=True).stdout
        identify = subprocess.run(["identify", "-format", "%w %h", "png:-"], input=png, stdout=subprocess.PIPE,
                                  check=True).stdout.split()
        self.width, self.height = int(identify[0]), int(identify[1])
        self.rgb = rgb

    def lit(self, x, y):
        offset = 3 * (y * self.width + x)
        return max(self.rgb[offset:offset + 3]) > 16

    def litShare(self, box, exclude=None):
        """The share of lit pixels in box (left, top, right, bottom), every fourth pixel each way."""
        left, top, right, bottom = box
        total = lit = 0
        for y in range(top, bottom, 4):
            for x in range(left, right, 4):
                if exclude and exclude[0] <= x < exclude[2] and exclude[1] <= y < exclude[3]:
                    continue
                total += 1
                lit += self.lit(x, y)
        return lit / total if total else 0.0

    def differsFrom(self, other, box):
        """True where more than a twentieth of the pixels of box (sampled as litShare does) differ:
        another room, not the read-out's digits."""
        left, top, right, bottom = box
        total = differ = 0
        for y in range(top, bottom, 4):
            for x in range(left, right, 4):
                offset = 3 * (y * self.width + x)
                total += 1
                differ += self.rgb[offset:offset + 3] != other.rgb[offset:offset + 3]
        return total > 0 and differ / total > 0.05


# --- Checks ---

class Checks:
    def __init__(self):
        self.passed = self.failed = self.skipped = 0

    def expect(self, condition, what, detail=""):
        if condition:
            self.passed += 1
            print("web: ok: " + what)
        else:
            self.failed += 1
            print("web: FAILED: " + what + (" (" + detail + ")" if detail else ""))
        return condition

    def skip(self, what, why):
        self.skipped += 1
        print("web: skipped: %s: %s" % (what, why))


def roomBox():
    left = (CANVAS_WIDTH - ROOM_WIDTH) // 2
    top = (CANVAS_HEIGHT - ROOM_HEIGHT) // 2
    return (left, top, left + ROOM_WIDTH, top + ROOM_HEIGHT)


def isCentredRoom(picture):
    """A room of 640 x 480 lit in the middle, black around it (but for the read-out)."""
    left, top, right, bottom = roomBox()
    inside = picture.litShare((left + 4, top + 4, right - 4, bottom - 4))
    margins = [(0, 0, CANVAS_WIDTH, top - 2), (0, bottom + 2, CANVAS_WIDTH, CANVAS_HEIGHT),
               (0, top, left - 2, bottom), (right + 2, top, CANVAS_WIDTH, bottom)]
    outside = max(picture.litShare(margin, READOUT_BOX) for margin in margins)
    return inside > 0.9 and outside == 0.0, "room lit %.2f, largest lit share beside it %.3f" % (inside, outside)


def waitFor(page, test):
    """Runs test (giving (holds, detail)) every quarter second until it holds or the response time is
    up; returns its last answer."""
    deadline = time.monotonic() + RESPONSE_SECONDS
    while True:
        page.pump(0.25)
        holds, detail = test()
        if holds or time.monotonic() > deadline:
            return holds, detail


def waitForFirstFrame(page):
    """Seconds until the canvas first shows a lit room, or None."""
    start = time.monotonic()
    while time.monotonic() - start < FIRST_FRAME_SECONDS:
        page.pump(0.2)
        picture = page.canvasPicture()
        if picture.width == CANVAS_WIDTH and picture.litShare(roomBox()) > 0.5:
            return time.monotonic() - start
    return None


def layoutRows(console):
    """The grid of the last layout printed (rows of 0 start, 1 middle, 2 end, . empty)."""
    blocks, current = [], []
    for line in console + [""]:
        cells = "".join(line.split())
        if cells and set(cells) <= set("012.") and len(cells) == len(line.split()):
            current.append(cells)
        elif current:
            blocks.append(current)
            current = []
    grids = [block for block in blocks if sum(row.count("0") for row in block) == 1]
    return grids[-1] if grids else []


def consoleSummary(page):
    return " | ".join(page.console[-5:])


def checkPage(checks, page, url, program):
    page.open(url)
    seconds = waitForFirstFrame(page)
    if not checks.expect(seconds is not None, program + ": first frame within %g s" % FIRST_FRAME_SECONDS,
                         consoleSummary(page) + " ".join(page.errors)):
        return None
    print("web: %s: first frame after %.1f s" % (program, seconds))
    centred, detail = waitFor(page, lambda: isCentredRoom(page.canvasPicture()))
    checks.expect(centred, program + ": the start room centred as a 640 x 480 box on black", detail)
    return seconds


def checkKeys(checks, page):
    start = page.canvasPicture()
    rows = layoutRows(page.console)
    startRow = next((y for y, row in enumerate(rows) if "0" in row), None)
    if not checks.expect(startRow is not None, "the layout is printed to the console", consoleSummary(page)):
        return
    startColumn = rows[startRow].index("0")

    def room(x, y):
        return 0 <= y < len(rows) and 0 <= x < len(rows[y]) and rows[y][x] != "."

    # Down where the start room has a neighbour below, else the side where it has one.
    keys = [("ArrowDown", 40, 0, 1), ("ArrowUp", 38, 0, -1), ("ArrowLeft", 37, -1, 0), ("ArrowRight", 39, 1, 0)]
    key, keyCode, dx, dy = next(k for k in keys if room(startColumn + k[2], startRow + k[3]))
    page.holdKey(key, key, keyCode)

    def neighbourShown():
        moved = page.canvasPicture()
        centred, detail = isCentredRoom(moved)
        return centred and moved.differsFrom(start, roomBox()), detail

    shown, detail = waitFor(page, neighbourShown)
    checks.expect(shown, key + " held for 100 ms brings the neighbour, centred", detail)

    page.holdKey(" ", "Space", 32, " ")
    left, top, right, bottom = roomBox()
    # The room the player came from lies beside the current one, on the opposite side.
    beside = {(0, 1): (left, 0, right, top - 2), (0, -1): (left, bottom + 2, right, CANVAS_HEIGHT),
              (-1, 0): (right + 2, top, CANVAS_WIDTH, bottom), (1, 0): (0, top, left - 2, bottom)}[(dx, dy)]

    def startRoomShown():
        share = page.canvasPicture().litShare(beside, READOUT_BOX)
        return share > 0.5, "lit share where the start room lies: %.2f" % share

    shown, detail = waitFor(page, startRoomShown)
    checks.expect(shown, "Space shows the rooms around, the one came from among them", detail)
    page.holdKey(" ", "Space", 32, " ")
    page.pump(0.5)


def checkFullScreen(checks, page):
    def fullScreen():
        return page.evaluate("document.fullscreenElement !== null")

    where = page.evaluate("(() => { const r = document.getElementById('fullscreen').getBoundingClientRect();"
                          " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
    for action in ("mousePressed", "mouseReleased"):
        page.call("Input.dispatchMouseEvent", type=action, x=where[0], y=where[1], button="left", clickCount=1)
    byButton, _ = waitFor(page, lambda: (fullScreen(), ""))
    page.holdKey("F11", "F11", 122)
    ended, _ = waitFor(page, lambda: (not fullScreen(), ""))
    checks.expect(byButton and ended, "the button starts full screen and F11 ends it",
                  "full screen after the button: %s, ended by F11: %s" % (byButton, ended))


# JavaScript run in the page: every room file of the dungeon's folder is broken (kept to restore),
# or given back.
BREAK_ROOMS = """(() => {
  window.keptRooms = {};
  const walk = (dir) => {
    for (const name of FS.readdir(dir)) {
      if (name === '.' || name === '..') continue;
      const path = dir + '/' + name;
      if (FS.isDir(FS.stat(path).mode)) { walk(path); continue; }
      if (!name.endsWith('.json') || name === 'config.json') continue;
      window.keptRooms[path] = FS.readFile(path);
      FS.writeFile(path, '{ "size": [20, 15], "rows": [ broken');
    }
  };
  walk('/assets/mapData/maps/basicDungeon');
  return Object.keys(window.keptRooms).length;
})()"""
RESTORE_ROOMS = """(() => {
  for (const [path, bytes] of Object.entries(window.keptRooms)) FS.writeFile(path, bytes);
  return Object.keys(window.keptRooms).length;
})()"""


def checkBrokenRoom(checks, page):
    broken = page.evaluate(BREAK_ROOMS)
    before = len(page.console)
    page.holdKey("r", "KeyR", 82, "r")

    def failureLine():
        lines = [line for line in page.console[before:] if line.startswith("[LOAD MAP] IMPOSSIBLE TO LOAD MAP : ")]
        return bool(lines), ""

    failed, _ = waitFor(page, failureLine)
    checks.expect(broken > 0 and failed, "a broken room file gives the failure line in the console",
                  "%d files broken; last lines: %s" % (broken, consoleSummary(page)))
    page.pump(SETTLE_SECONDS)
    withBrokenRooms = page.canvasPicture()
    page.evaluate(RESTORE_ROOMS)
    page.holdKey("r", "KeyR", 82, "r")

    # A page that stopped would keep showing its last frame.
    def roomsBack():
        picture = page.canvasPicture()
        centred, detail = isCentredRoom(picture)
        return centred and picture.differsFrom(withBrokenRooms, roomBox()), detail

    back, detail = waitFor(page, roomsBack)
    checks.expect(back and not page.errors, "the page keeps running: with the files back, R builds a dungeon",
                  detail + " ".join(page.errors))


def checkConsoleText(checks, pages):
    escapes = [line for page in pages for line in page.console if "\x1b" in line]
    checks.expect(not escapes, "no raw escape codes in the console", repr(escapes[:2]))


# --- The same seed on the desktop and in the browser ---

def desktopLines(desktop, seed, repoRoot):
    """The desktop game's seed and dungeon lines for the seed; the dungeon line is None where the
    game prints none."""
    if not os.access(desktop, os.X_OK):
        raise RuntimeError("no desktop game to compare with at " + desktop)
    process = subprocess.Popen([desktop, "--seed", str(seed), "--print-dungeon"], cwd=repoRoot,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, start_new_session=True)
    found = {}

    def read():
        for line in process.stderr:
            for prefix in ("seed ", "dungeon "):
                if line.startswith(prefix) and prefix not in found:
                    found[prefix] = line.rstrip("\n")
            if "dungeon " in found:
                return

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    # The game prints its dungeon within a second of starting; a game that does not know the flags
    # prints none.
    reader.join(8)
    os.killpg(process.pid, signal.SIGTERM)
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    return found.get("seed "), found.get("dungeon ")


def checkSeed(checks, page, baseUrl, desktop, repoRoot):
    what = "?seed=%d gives the desktop's dungeon (layout, room files, cells)" % SEED
    desktopSeed, desktopDungeon = desktopLines(desktop, SEED, repoRoot)
    if desktopDungeon is None:
        checks.skip(what, "the desktop game prints no dungeon line for --seed N --print-dungeon yet")
        return
    page.open("%s/cairnholt/?seed=%d&print-dungeon" % (baseUrl, SEED))
    deadline = time.monotonic() + FIRST_FRAME_SECONDS
    webDungeon = None
    while webDungeon is None and time.monotonic() < deadline:
        page.pump(0.2)
        webDungeon = next((line for line in page.console if line.startswith("dungeon ")), None)
    webSeed = next((line for line in page.console if line.startswith("seed ")), None)
    checks.expect(webSeed == desktopSeed == "seed %d" % SEED, "the page shows the seed the desktop shows",
                  "desktop %r, browser %r" % (desktopSeed, webSeed))
    if webDungeon is not None and webDungeon != desktopDungeon:
        print("web: desktop: " + desktopDungeon[:400])
        print("web: browser: " + webDungeon[:400])
    checks.expect(webDungeon == desktopDungeon, what,
                  "no dungeon line in the console" if webDungeon is None else "the lines differ")


# --- Recordings: the desktop's replayed in the browser, the browser's on the desktop ---

RECORDINGS = ("gamepad", "regenerate", "walk")
REPLAY_SECONDS = 300.0


def serveRecordings(pagesDir, recordingsDir):
    """The pages, with the recordings of the tests beside the main game's page."""

    class Handler(QuietHandler):
        def translate_path(self, path):
            name = path.split("?", 1)[0].rsplit("/", 1)[-1]
            if path.startswith("/cairnholt/") and name.endswith(".rec"):
                return os.path.join(recordingsDir, name)
            return super().translate_path(path)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=pagesDir))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def checkReplays(checks, page, baseUrl, recordingsDir):
    # A tab behind another gets no animation frames: the replay would never move on.
    page.call("Page.bringToFront")
    for name in RECORDINGS:
        with open(os.path.join(recordingsDir, name + ".rec")) as lines:
            frames = sum(1 for line in lines if line.startswith('{"frame"'))
        page.open("%s/cairnholt/?replay=%s.rec&verify" % (baseUrl, name))
        deadline = time.monotonic() + REPLAY_SECONDS
        verdict = None
        while verdict is None and time.monotonic() < deadline:
            page.pump(0.5)
            verdict = next((line for line in page.console if line.startswith(("replay verified", "frame "))
                            or ": cannot replay " in line), None)
        shown = page.evaluate("document.getElementById('status').textContent")
        checks.expect(verdict == shown == "replay verified: %d frames" % frames,
                      "%s.rec replays in the browser to the desktop's states" % name,
                      "console %r, page %r" % (verdict, shown))


def checkRecord(checks, page, baseUrl, desktop, repoRoot):
    page.open("%s/cairnholt/?seed=%d&record" % (baseUrl, SEED))
    waitForFirstFrame(page)
    page.holdKey("ArrowDown", "ArrowDown", 40)
    page.pump(0.5)
    page.holdKey("r", "KeyR", 82, "r")
    page.pump(0.5)
    page.evaluate("document.getElementById('record').click()")
    text = page.evaluate("new TextDecoder().decode(FS.readFile('/session.rec'))")
    with tempfile.NamedTemporaryFile("w", suffix=".rec", delete=False) as recording:
        recording.write(text)
    try:
        result = subprocess.run([desktop, "--replay", recording.name, "--verify"], cwd=repoRoot, timeout=120,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    finally:
        os.unlink(recording.name)
    verdict = [line for line in result.stderr.splitlines() if "verified" in line or "differs" in line
               or "cannot" in line]
    checks.expect(result.returncode == 0 and '"regenerate"' in text,
                  "a session recorded in the browser (Record, R, Stop) verifies on the desktop",
                  "status %d: %s" % (result.returncode, " ".join(verdict)[:300]))


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    pagesDir, desktop = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    repoRoot = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    executable = chromiumCommand()
    if executable is None:
        print("web: skipped: no chromium on PATH (set CAIRNHOLT_CHROMIUM to a Chromium of your own)")
        return 0
    recordingsDir = os.path.join(repoRoot, "tests", "recordings")
    server = serveRecordings(pagesDir, recordingsDir)
    baseUrl = "http://127.0.0.1:%d" % server.server_address[1]
    browser = Browser(executable)
    checks = Checks()
    pages = []
    try:
        page = browser.newPage()
        pages.append(page)
        if checkPage(checks, page, "%s/cairnholt/?seed=%d" % (baseUrl, SEED), "cairnholt") is not None:
            checkKeys(checks, page)
            checkFullScreen(checks, page)
            checkBrokenRoom(checks, page)
        fixedPage = browser.newPage()
        pages.append(fixedPage)
        checkPage(checks, fixedPage, "%s/cairnholt_fixed/?seed=%d" % (baseUrl, SEED), "cairnholt_fixed")
        checkConsoleText(checks, pages)
        checkSeed(checks, page, baseUrl, desktop, repoRoot)
        checkReplays(checks, page, baseUrl, recordingsDir)
        checkRecord(checks, page, baseUrl, desktop, repoRoot)
        checks.expect(not any(p.errors for p in pages), "no uncaught error in the pages",
                      " ".join(e for p in pages for e in p.errors)[:400])
    finally:
        for page in pages:
            page.close()
        browser.close()
        server.shutdown()
    print("web: %d passed, %d failed, %d skipped" % (checks.passed, checks.failed, checks.skipped))
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
