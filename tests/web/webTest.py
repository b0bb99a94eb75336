#!/usr/bin/python3
"""The web build in a real headless Chromium, as a player sees it.

Serves the pages of build/web on 127.0.0.1, opens them in Debian's chromium driven through the
DevTools protocol, and checks what a player notices: the first frame, the start room centred on
black, the wheel against the desktop's zoom, an arrow key, the overview, a broken room file, that a seed
gives the desktop's dungeon, and that recordings replay to the same states in the browser and on
the desktop.

usage: webTest.py PAGES_DIR DESKTOP_CAIRNHOLT
Exit status 0 when every check passed (a check that cannot run yet says so and is skipped).
"""

import base64
import gzip
import importlib.util
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

import websocket

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import homeCheck  # noqa: E402  (the tests' own home, XDG and temporary folders)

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

REPO_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SERVER_SCRIPT = os.path.join(REPO_ROOT, "web", "serve.py")


def servePages(pagesDir, recordingsDir):
    """The pages served as scripts/web --serve serves them (web/serve.py), on a free port, with the
    recordings of the tests beside the main game's page."""
    found = importlib.util.spec_from_file_location("serve", SERVER_SCRIPT)
    serve = importlib.util.module_from_spec(found)
    found.loader.exec_module(serve)

    class Handler(serve.PageHandler):
        def translate_path(self, path):
            name = path.split("?", 1)[0].rsplit("/", 1)[-1]
            if path.startswith("/cairnholt/") and name.endswith(".rec"):
                return os.path.join(recordingsDir, name)
            return super().translate_path(path)

    server = serve.makeServer(pagesDir, 0, Handler)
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
        # The GPU process draws WebGL with SwiftShader: with --disable-gpu the page's canvas is read
        # back for the software compositor and the console fills with "GPU stall due to ReadPixels".
        arguments = [executable, "--headless", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--user-data-dir=" + self.profile, "--remote-debugging-port=0",
                     "--window-size=1200,900", "--use-gl=angle", "--use-angle=swiftshader",
                     "--enable-unsafe-swiftshader", "about:blank"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            arguments.insert(1, "--no-sandbox")
        # A session of its own, so that close() ends the helper processes too, which would otherwise
        # write into the profile after it is removed.
        self.process = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        env=homeCheck.ownEnvironment(self.profile), start_new_session=True)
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
            pass
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    """One tab: commands answered in order, console lines and page errors collected as they come."""

    def __init__(self, socketUrl):
        self.socket = websocket.create_connection(socketUrl, timeout=30, suppress_origin=True)
        self.nextId = 0
        self.console = []
        self.errors = []
        # Warnings and errors of the console, the browser's own (WebGL's, a failed load) included.
        self.warnings = []
        self.call("Runtime.enable")
        self.call("Page.enable")
        self.call("Log.enable")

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
            text = " ".join(str(arg.get("value", arg.get("description", ""))) for arg in params["args"])
            self.console.append(text)
            if params["type"] in ("warning", "error", "assert"):
                self.warnings.append(text)
        elif method == "Log.entryAdded":
            entry = params["entry"]
            if entry["level"] in ("warning", "error"):
                self.warnings.append("%s (%s)" % (entry["text"], entry.get("url", entry["source"])))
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
        self.warnings.clear()
        # A tab in the background draws no frames.
        self.call("Page.bringToFront")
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
                            " return [r.x, r.y, r.width, r.height, devicePixelRatio]; })()")
        # In the canvas's own pixels, however large the page shows it (a phone shows it smaller).
        scale = CANVAS_WIDTH / box[2] / box[4] if box[2] > 0 else 1
        shot = self.call("Page.captureScreenshot", format="png",
                         clip={"x": box[0], "y": box[1], "width": box[2], "height": box[3], "scale": scale})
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

    def litBox(self, top=60):
        """The bounding box (left, top, right, bottom) of the lit pixels from row top down (below the
        read-out), every second pixel each way, or None where all is black."""
        xs, ys = [], []
        for y in range(top, self.height, 2):
            row = [x for x in range(0, self.width, 2) if self.lit(x, y)]
            if row:
                xs += (row[0], row[-1])
                ys.append(y)
        return (min(xs), ys[0], max(xs) + 1, ys[-1] + 1) if xs else None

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


# --- The wheel, against the desktop's ---

NOTCHES = 3


def litWidth(picture):
    box = picture.litBox()
    return box[2] - box[0] if box else 0


def desktopWheelWidths(desktop, repoRoot, seed):
    """The width of what the desktop game draws for the seed after NOTCHES wheel notches down, then
    after as many up, turned with xdotool on the current X display."""
    process = subprocess.Popen([desktop, "--seed", str(seed)], cwd=repoRoot, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    shots = tempfile.mkdtemp(prefix="cairnholt-desktop-")
    try:
        window = None
        deadline = time.monotonic() + 30
        while window is None and time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--pid", str(process.pid), "--name", "^Cairnholt$"],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
            window = found[0] if found else None
            time.sleep(0.2)
        if window is None:
            raise RuntimeError("the desktop game opened no window within 30 s")

        def capture(name):
            shot = os.path.join(shots, name + ".png")
            time.sleep(SETTLE_SECONDS)
            subprocess.run(["import", "-window", window, shot], check=True, stderr=subprocess.DEVNULL)
            with open(shot, "rb") as png:
                return Picture(png.read())

        capture("start")
        widths = []
        for button in ("5", "4"):  # X's wheel down, then up
            for _ in range(NOTCHES):
                subprocess.run(["xdotool", "mousemove", "--window", window, "540", "360", "click", button], check=True)
                time.sleep(0.15)
            widths.append(litWidth(capture("after" + button)))
        return widths
    finally:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
        shutil.rmtree(shots, ignore_errors=True)


def canvasCentre(page):
    return page.evaluate("(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
                         " return [r.x + r.width / 2, r.y + r.height / 2]; })()")


def realWheel(page, deltaY, events=1):
    """Wheel events as the browser's input sends them (pixels is the only mode it sends)."""
    x, y = canvasCentre(page)
    for _ in range(events):
        page.call("Input.dispatchMouseEvent", type="mouseWheel", x=x, y=y, deltaX=0, deltaY=deltaY)


def pageWheel(page, deltaY, deltaMode):
    """A wheel event in another delta mode, as Firefox (lines) or a page-wise setting sends it."""
    page.evaluate("document.getElementById('canvas').dispatchEvent(new WheelEvent('wheel', {deltaY: %r,"
                  " deltaMode: %d, bubbles: true, cancelable: true}))" % (deltaY, deltaMode))


def settledWidth(page):
    page.pump(SETTLE_SECONDS / 2)
    return litWidth(page.canvasPicture())


def checkWheel(checks, page, desktop, repoRoot):
    """Returns the desktop's room widths after the notches down and up, or None."""
    what = "%d wheel notches down, then up, zoom as the desktop's" % NOTCHES
    if not (os.environ.get("DISPLAY") and shutil.which("xdotool") and os.access(desktop, os.X_OK)):
        checks.skip(what, "no X display with xdotool and a desktop game to compare with")
        return None
    down, up = desktopWheelWidths(desktop, repoRoot, SEED)
    # Notch by notch, each delta mode one notch a step.
    ways = [("pixels (Chromium's own events)", lambda sign: realWheel(page, 100 * sign)),
            ("lines", lambda sign: pageWheel(page, 3 * sign, 1)),
            ("pages", lambda sign: pageWheel(page, sign, 2)),
            ("a touchpad's 4-pixel deltas", lambda sign: realWheel(page, 4 * sign, 25))]
    for name, turn in ways:
        for _ in range(NOTCHES):
            turn(1)
            page.pump(0.1)
        webDown = settledWidth(page)
        for _ in range(NOTCHES):
            turn(-1)
            page.pump(0.1)
        webUp = settledWidth(page)
        checks.expect(abs(webDown - down) <= 2 and abs(webUp - up) <= 2 and down < up, what + ": " + name,
                      "room %d then %d pixels wide in the browser, %d then %d on the desktop"
                      % (webDown, webUp, down, up))
    return down, up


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


# --- The server ---

def get(url, headers=None):
    """(status, headers, body) of a GET that follows no redirect."""
    class NoRedirect(urllib.request.HTTPRedirectHandler):
        def redirect_request(self, *args):
            return None

    opener = urllib.request.build_opener(NoRedirect)
    try:
        with opener.open(urllib.request.Request(url, headers=headers or {}), timeout=10) as answer:
            return answer.status, answer.headers, answer.read()
    except urllib.error.HTTPError as error:
        return error.code, error.headers, b""


def checkServer(checks, baseUrl, pagesDir, port):
    wasm = os.path.join(pagesDir, "cairnholt", "cairnholt.wasm")
    with open(wasm, "rb") as module:
        plain = module.read()
    status, headers, body = get(baseUrl + "/cairnholt/cairnholt.wasm", {"Accept-Encoding": "gzip, deflate, br"})
    unpacked = gzip.decompress(body) if headers.get("Content-Encoding") == "gzip" else None
    checks.expect(status == 200 and headers.get("Content-Type") == "application/wasm" and unpacked == plain and
                  len(body) < len(plain) / 2,
                  "the module is sent gzipped to a browser that takes gzip, as application/wasm",
                  "%s %s %s, %d bytes for %d" % (status, headers.get("Content-Type"), headers.get("Content-Encoding"),
                                                 len(body), len(plain)))
    status, headers, body = get(baseUrl + "/cairnholt/cairnholt.wasm", {"Accept-Encoding": "identity"})
    checks.expect(status == 200 and headers.get("Content-Encoding") is None and body == plain,
                  "a client that takes no gzip gets the plain file", "%s %s" % (status, headers.get("Content-Encoding")))
    # (address, status, content type or redirect)
    cases = [("/", 200, "text/html; charset=utf-8"), ("/cairnholt_fixed/?seed=3", 200, "text/html; charset=utf-8"),
             ("/cairnholt_fixed?seed=3", 301, "/cairnholt_fixed/?seed=3"),
             ("/cairnholt/cairnholt.data", 200, "application/octet-stream"), ("/CMakeCache.txt", 404, None),
             ("/CMakeFiles/", 404, None), ("/cairnholt/../../CMakeLists.txt", 404, None), ("/missing.js", 404, None)]
    for address, expected, what in cases:
        status, headers, _ = get(baseUrl + address)
        seen = headers.get("Location") if status == 301 else headers.get("Content-Type") if status == 200 else None
        checks.expect(status == expected and seen == what, "the server answers %s with %d" % (address, expected),
                      "%s %r" % (status, seen))
    # The port this test's server holds is in use for a second one.
    ended = subprocess.run([sys.executable, SERVER_SCRIPT, pagesDir, str(port)], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True, timeout=30)
    expected = "scripts/web: port %d is in use; pick another with scripts/web --serve PORT\n" % port
    checks.expect(ended.returncode == 2 and ended.stderr == expected and not ended.stdout,
                  "a port in use is one line naming it and how to pick another, status 2",
                  "status %d: %r" % (ended.returncode, ended.stderr[-300:]))


# --- The page explains itself ---

def fetch(url):
    """(status, content type, body) of a GET."""
    try:
        with urllib.request.urlopen(url, timeout=10) as answer:
            return answer.status, answer.headers.get("Content-Type", ""), answer.read()
    except urllib.error.HTTPError as error:
        return error.code, "", b""


def checkPageItself(checks, page, pageUrl, title):
    """The title, the favicon and the status line of a page that runs its game."""
    checks.expect(page.evaluate("document.title") == title, "the page is titled " + title,
                  repr(page.evaluate("document.title")))
    icon = page.evaluate("document.querySelector('link[rel=icon]') && document.querySelector('link[rel=icon]').href")
    status, kind, body = fetch(icon) if icon else (None, "", b"")
    checks.expect(status == 200 and kind == "image/png" and body.startswith(b"\x89PNG"),
                  title + ": the favicon is a PNG served beside the page", "%r: %s %s" % (icon, status, kind))
    line = page.evaluate("(() => { const s = document.getElementById('status');"
                         " return [s.textContent, getComputedStyle(s).color]; })()")
    red, green, blue = (int(c) for c in line[1][line[1].index("(") + 1:line[1].index(")")].split(",")[:3])
    checks.expect(line[0] == "" and not (red > 2 * max(green, blue, 40)),
                  title + ": the status line is empty once the game runs, and not red", repr(line))


def checkIndex(checks, page, baseUrl):
    page.open(baseUrl + "/")
    page.pump(SETTLE_SECONDS)
    games = page.evaluate("""(() => Array.from(document.querySelectorAll('a')).map((a) => {
      const img = a.querySelector('img');
      return [a.getAttribute('href'), img ? img.complete && img.naturalWidth : 0];
    }))()""")
    checks.expect(sorted(href for href, _ in games) == ["cairnholt/", "cairnholt_fixed/"] and
                  all(width > 0 for _, width in games),
                  "the served root links both games, each with a picture that loads", repr(games))


def desktopSeedMessage(desktop, value, repoRoot):
    """What the desktop game writes on standard error, and its status, for --seed VALUE."""
    ended = subprocess.run([desktop, "--seed", value], cwd=repoRoot, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True, timeout=30)
    return ended.stderr.strip(), ended.returncode


def checkBadSeeds(checks, page, baseUrl, desktop, repoRoot):
    # (as written in the address, as the desktop game gets it on its command line)
    seeds = [("abc", "abc"), ("", ""), ("-1", "-1"), ("4294967296", "4294967296"), ("--help", "--help"),
             ("%2B5", "+5"), ("5%20", "5 ")]
    for written, value in seeds:
        message, exitStatus = desktopSeedMessage(desktop, value, repoRoot)
        page.open("%s/cairnholt/?seed=%s&print-dungeon" % (baseUrl, written))
        shown, detail = waitFor(page, lambda: shownProblem(page))
        checks.expect(exitStatus == 2 and shown and detail[0] == message and not detail[2],
                      "?seed=%s: the page shows the desktop's message and starts no game" % written,
                      "desktop (status %d): %r; page: %r" % (exitStatus, message, detail))
    # A NUL cannot reach the desktop game in an argument; the page must not stop its seed there.
    page.open(baseUrl + "/cairnholt/?seed=5%00junk&print-dungeon")
    shown, detail = waitFor(page, lambda: shownProblem(page))
    checks.expect(shown and detail[0] == 'cairnholt: --seed needs a number from 0 to 4294967295, not "5\\u0000junk"'
                  and not detail[2], "?seed=5%00junk is refused, not taken as seed 5", repr(detail))
    checks.expect(detail[1] == "./?print-dungeon", "the problem's link opens a new dungeon of the same page",
                  repr(detail[1]))


def shownProblem(page):
    """(shown, (message, the link's address, a dungeon was built)) of the page's problem box."""
    state = page.evaluate("""(() => {
      const box = document.getElementById('problem');
      return [!box.hidden && box.getBoundingClientRect().height > 0,
              document.getElementById('problemText').textContent,
              document.getElementById('randomDungeon').getAttribute('href'),
              document.getElementById('canvas').getBoundingClientRect().height === 0];
    })()""")
    built = any(line.startswith("dungeon ") for line in page.console)
    return state[0] and state[3], (state[1], state[2], built)


# JavaScript run in the page: which keys the page took from the browser (checked after the page's
# own handlers, as the last listener on the window).
WATCH_KEYS = """(() => {
  window.prevented = [];
  window.addEventListener('keydown', (e) => window.prevented.push([e.key, e.defaultPrevented]));
})()"""


def checkGameKeys(checks, page):
    page.evaluate(WATCH_KEYS)
    keys = [("F1", "F1", 112, None), (" ", "Space", 32, " "), ("ArrowLeft", "ArrowLeft", 37, None),
            ("ArrowRight", "ArrowRight", 39, None), ("F11", "F11", 122, None)]
    page.evaluate("document.getElementById('canvas').focus()")
    for key in keys:
        for _ in range(2):  # each toggle twice, to leave the game as it was
            page.holdKey(*key)
            page.pump(0.2)
    taken = page.evaluate("window.prevented")
    checks.expect(len(taken) == 2 * len(keys) and all(prevented for _, prevented in taken),
                  "the game's keys are taken from the browser while the canvas has the focus", repr(taken))
    page.evaluate("window.prevented = []; document.getElementById('fullscreen').focus()")
    page.holdKey("ArrowDown", "ArrowDown", 40)
    taken = page.evaluate("window.prevented")
    checks.expect(taken == [["ArrowDown", False]], "elsewhere on the page the keys stay the browser's", repr(taken))
    page.evaluate("document.getElementById('canvas').focus()")


def checkNoWarnings(checks, pages):
    warnings = [warning for page in pages for warning in page.warnings]
    checks.expect(not warnings, "no warnings in the console", repr(warnings[:3]))


# --- A phone ---

PHONE = (390, 844)


def phone(page, width, height):
    page.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=3, mobile=True)
    page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    page.pump(0.5)


def layout(page):
    """The canvas's box and the visible buttons' boxes, (left, top, right, bottom) in CSS pixels,
    with the viewport's size."""
    return page.evaluate("""(() => {
      const box = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
      const buttons = Array.from(document.querySelectorAll('#controls button'))
        .filter((b) => b.getBoundingClientRect().width > 0).map((b) => [b.textContent, box(b)]);
      return [box(document.getElementById('canvas')), buttons, [innerWidth, innerHeight],
              box(document.getElementById('stage'))];
    })()""")


def overlaps(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def checkPhoneLayout(checks, page, width, height):
    phone(page, width, height)
    canvasBox, buttons, viewport, stage = layout(page)
    upright = height > width
    names = sorted(name for name, _ in buttons)
    inside = all(0 <= b[0] and b[2] <= viewport[0] and 0 <= b[1] and b[3] <= viewport[1] for _, b in buttons)
    large = all(b[3] - b[1] >= 44 and b[2] - b[0] >= 44 for _, b in buttons)
    apart = not any(overlaps(canvasBox, b) for _, b in buttons)
    canvasWidth, canvasHeight = canvasBox[2] - canvasBox[0], canvasBox[3] - canvasBox[1]
    # As large as fits: upright the full width, turned the full height.
    fits = abs(canvasWidth - width) <= 1 if upright else abs(canvasHeight - height) <= 1
    # Within thumb's reach: upright the buttons in the lower third, turned in the right third.
    reach = all(b[1] >= height * 2 / 3 if upright else b[0] >= width * 2 / 3 for _, b in buttons)
    # Centred in the room the controls leave it.
    centred = (abs((canvasBox[1] - stage[1]) - (stage[3] - canvasBox[3])) <= 1 and
               abs((canvasBox[0] - stage[0]) - (stage[2] - canvasBox[2])) <= 1)
    checks.expect(names == ["Copy link", "Full screen", "Help", "New dungeon", "Record", "Whole dungeon"] and inside and large
                  and apart and fits and reach and centred and canvasBox[0] >= 0 and canvasBox[2] <= width,
                  "a phone at %d x %d: the canvas centred and as large as fits, the buttons large and in reach"
                  % (width, height), "canvas %r, buttons %r" % (canvasBox, buttons))


def touchAt(page, kind, points):
    """A touch event of the browser's input, points as (id, x, y) in CSS pixels (those still down)."""
    page.call("Input.dispatchTouchEvent", type=kind,
              touchPoints=[{"x": x, "y": y, "id": ident, "radiusX": 1, "radiusY": 1} for ident, x, y in points])


def toCss(page, x, y):
    box = page.evaluate("(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
                        " return [r.left, r.top, r.width / %d]; })()" % CANVAS_WIDTH)
    return box[0] + x * box[2], box[1] + y * box[2], box[2]


def tap(page, x, y):
    """A tap at the canvas's pixel (x, y)."""
    cx, cy, _ = toCss(page, x, y)
    touchAt(page, "touchStart", [(1, cx, cy)])
    page.pump(0.08)
    touchAt(page, "touchEnd", [])


def fingers(page, starts, ends, steps=10):
    """Fingers moved together from their starts to their ends (canvas pixels), then lifted."""
    points = [toCss(page, x, y) for x, y in starts]
    targets = [toCss(page, x, y) for x, y in ends]
    touchAt(page, "touchStart", [(i + 1, p[0], p[1]) for i, p in enumerate(points)])
    for step in range(1, steps + 1):
        page.pump(0.02)
        touchAt(page, "touchMove", [(i + 1, p[0] + (t[0] - p[0]) * step / steps, p[1] + (t[1] - p[1]) * step / steps)
                                    for i, (p, t) in enumerate(zip(points, targets))])
    touchAt(page, "touchEnd", [])


def tapButton(page, name):
    where = page.evaluate("""(() => { const b = Array.from(document.querySelectorAll('#controls button'))
      .find((b) => b.textContent === %s); const r = b.getBoundingClientRect();
      return [r.x + r.width / 2, r.y + r.height / 2]; })()""" % json.dumps(name))
    touchAt(page, "touchStart", [(1, where[0], where[1])])
    page.pump(0.08)
    touchAt(page, "touchEnd", [])


def checkTouch(checks, page, baseUrl, desktopWidths):
    phone(page, *PHONE)
    page.open("%s/cairnholt/?seed=%d" % (baseUrl, SEED))
    if waitForFirstFrame(page) is None:
        checks.expect(False, "the page starts on a phone", consoleSummary(page))
        return
    checkPhoneLayout(checks, page, *reversed(PHONE))
    checkPhoneLayout(checks, page, *PHONE)
    page.pump(SETTLE_SECONDS)
    rows = layoutRows(page.console)
    startRow = next((y for y, row in enumerate(rows) if "0" in row), None)
    if not checks.expect(startRow is not None, "the layout is printed on the phone", consoleSummary(page)):
        return
    startColumn = rows[startRow].index("0")
    left, top, right, bottom = roomBox()
    # Where the neighbour beside the start room shows a strip of itself, and the strip on the other side.
    sides = [((0, 1), ((left + right) // 2, (bottom + CANVAS_HEIGHT) // 2), (left, 0, right, top - 2)),
             ((1, 0), ((right + CANVAS_WIDTH) // 2, (top + bottom) // 2), (0, top, left - 2, bottom)),
             ((-1, 0), (left // 2, (top + bottom) // 2), (right + 2, top, CANVAS_WIDTH, bottom)),
             ((0, -1), ((left + right) // 2, (top + 60) // 2), (left, bottom + 2, right, CANVAS_HEIGHT))]
    (dx, dy), (x, y), cameFrom = next(side for side in sides
                                      if 0 <= startRow + side[0][1] < len(rows) and
                                      0 <= startColumn + side[0][0] < len(rows[0]) and
                                      rows[startRow + side[0][1]][startColumn + side[0][0]] != ".")
    start = page.canvasPicture()

    def neighbourShown():
        moved = page.canvasPicture()
        centred, detail = isCentredRoom(moved)
        return centred and moved.differsFrom(start, roomBox()), detail

    tap(page, x, y)
    shown, detail = waitFor(page, neighbourShown)
    checks.expect(shown, "a tap on the room beside brings it, centred", detail)
    # The same spot again: the room beyond where there is one, else no change; never a jump of the view.
    beyond = (0 <= startRow + 2 * dy < len(rows) and 0 <= startColumn + 2 * dx < len(rows[0]) and
              rows[startRow + 2 * dy][startColumn + 2 * dx] != ".")
    neighbour = page.canvasPicture()
    tap(page, x, y)
    page.pump(SETTLE_SECONDS)
    again = page.canvasPicture()
    centred, detail = waitFor(page, lambda: isCentredRoom(page.canvasPicture()))
    checks.expect(centred and again.differsFrom(neighbour, roomBox()) == beyond,
                  "a second tap there brings the room beyond%s, centred" % ("" if beyond else " (none: no change)"),
                  detail)
    if beyond:
        tap(page, *{(0, 1): ((left + right) // 2, 60), (0, -1): ((left + right) // 2, CANVAS_HEIGHT - 60),
                    (1, 0): (left // 2, (top + bottom) // 2), (-1, 0): ((right + CANVAS_WIDTH) // 2,
                                                                        (top + bottom) // 2)}[(dx, dy)])
        page.pump(SETTLE_SECONDS)
    tap(page, CANVAS_WIDTH // 2, CANVAS_HEIGHT // 2)

    def startRoomShown():
        share = page.canvasPicture().litShare(cameFrom, READOUT_BOX)
        return share > 0.5, "lit share where the start room lies: %.2f" % share

    shown, detail = waitFor(page, startRoomShown)
    checks.expect(shown, "a tap on the current room shows the whole dungeon", detail)
    tap(page, CANVAS_WIDTH // 2, CANVAS_HEIGHT // 2)
    back, detail = waitFor(page, lambda: isCentredRoom(page.canvasPicture()))
    checks.expect(back, "a second tap on it goes back to the room alone", detail)

    # Three notches in and out, spread about the centre, as the wheel's (and so the desktop's).
    cx, cy, spread = CANVAS_WIDTH / 2, CANVAS_HEIGHT / 2, 150
    ratio = kPinch = 1.25 ** 3.1
    fingers(page, [(cx - spread, cy), (cx + spread, cy)], [(cx - spread / ratio, cy), (cx + spread / ratio, cy)])
    pinchedIn = settledWidth(page)
    fingers(page, [(cx - spread / ratio, cy), (cx + spread / ratio, cy)], [(cx - spread, cy), (cx + spread, cy)])
    pinchedOut = settledWidth(page)
    down, up = desktopWidths or (None, None)
    checks.expect(down is not None and abs(pinchedIn - down) <= 2 and abs(pinchedOut - up) <= 2,
                  "a pinch zooms by three notches and back, as the wheel does",
                  "room %d then %d pixels wide, the desktop's after three notches %r then %r"
                  % (pinchedIn, pinchedOut, down, up))

    # A drag moves the view by half the fingers' way, as the mouse's does.
    before = page.canvasPicture().litBox()
    fingers(page, [(cx - 100, cy), (cx + 100, cy)], [(cx - 20, cy + 40), (cx + 180, cy + 40)])
    page.pump(SETTLE_SECONDS / 2)
    panned = page.canvasPicture().litBox()
    fingers(page, [(cx, cy)], [(cx - 80, cy - 40)])
    page.pump(SETTLE_SECONDS / 2)
    dragged = page.canvasPicture().litBox()
    checks.expect(before and panned and abs(panned[0] - before[0] - 40) <= 3 and abs(panned[1] - before[1] - 20) <= 3,
                  "two fingers moved together pan the view", "room box %r, then %r" % (before, panned))
    checks.expect(panned and dragged and abs(dragged[0] - before[0]) <= 3 and abs(dragged[1] - before[1]) <= 3,
                  "one finger drags the view", "room box %r, after the pan %r, after the drag %r"
                  % (before, panned, dragged))

    before = len(page.console)
    tapButton(page, "New dungeon")
    checks.expect(waitForLine(page, "seed ", before) is not None, "the New dungeon button builds one",
                  consoleSummary(page))
    page.pump(SETTLE_SECONDS)
    alone = page.canvasPicture()
    tapButton(page, "Help")
    shown, _ = waitFor(page, lambda: (page.canvasPicture().differsFrom(alone, roomBox()), ""))
    tapButton(page, "Help")
    hidden, _ = waitFor(page, lambda: (not page.canvasPicture().differsFrom(alone, roomBox()), ""))
    checks.expect(shown and hidden, "the Help button shows the help and hides it",
                  "shown %s, hidden again %s" % (shown, hidden))
    tapButton(page, "Whole dungeon")
    shown, _ = waitFor(page, lambda: (page.canvasPicture().litShare((0, 0, CANVAS_WIDTH, top - 2), READOUT_BOX) +
                                      page.canvasPicture().litShare((0, bottom + 2, CANVAS_WIDTH, CANVAS_HEIGHT))
                                      + page.canvasPicture().litShare((0, top, left - 2, bottom))
                                      + page.canvasPicture().litShare((right + 2, top, CANVAS_WIDTH, bottom)) > 0.3,
                                      ""))
    checks.expect(shown, "the Whole dungeon button shows the rooms around")
    checks.expect(not page.errors and not page.warnings, "the phone's page has no errors or warnings",
                  repr((page.errors + page.warnings)[:3]))


# --- The address follows the dungeon ---

def consoleLines(page, prefix, after=0):
    return [line for line in page.console[after:] if line.startswith(prefix)]


def waitForLine(page, prefix, after=0):
    """The first console line with the prefix from line `after` on, waited for; None when none came."""
    holds, lines = waitFor(page, lambda: (bool(consoleLines(page, prefix, after)), consoleLines(page, prefix, after)))
    return lines[0] if holds else None


def clickElement(page, elementId):
    where = page.evaluate("(() => { const r = document.getElementById('%s').getBoundingClientRect();"
                          " return [r.x + r.width / 2, r.y + r.height / 2]; })()" % elementId)
    for action in ("mousePressed", "mouseReleased"):
        page.call("Input.dispatchMouseEvent", type=action, x=where[0], y=where[1], button="left", clickCount=1)


def checkLink(checks, page, baseUrl):
    page.open(baseUrl + "/cairnholt/?print-dungeon")
    first = waitForLine(page, "dungeon ")
    seedLine = waitForLine(page, "seed ")
    if not checks.expect(first is not None and seedLine is not None, "a page without a seed builds a dungeon",
                         consoleSummary(page)):
        return
    address = page.evaluate("window.location.search")
    checks.expect(address == "?" + seedLine.replace(" ", "=") + "&print-dungeon",
                  "the address names the seed of the first dungeon", "%r for %r" % (address, seedLine))
    entries = page.evaluate("history.length")
    before = len(page.console)
    page.holdKey("r", "KeyR", 82, "r")
    newSeed = waitForLine(page, "seed ", before)
    newDungeon = waitForLine(page, "dungeon ", before)
    page.pump(0.5)
    address = page.evaluate("window.location.search")
    checks.expect(newSeed is not None and address == "?" + newSeed.replace(" ", "=") + "&print-dungeon" and
                  page.evaluate("history.length") == entries,
                  "after R the address names the new seed, in place of the old entry",
                  "%r for %r, %d history entries before, %d after"
                  % (address, newSeed, entries, page.evaluate("history.length")))

    origin = baseUrl.rstrip("/")
    page.call("Browser.grantPermissions", origin=origin, permissions=["clipboardReadWrite", "clipboardSanitizedWrite"])
    clickElement(page, "copyLink")
    page.pump(0.5)
    copied = page.evaluate("navigator.clipboard.readText()")
    checks.expect(copied == page.evaluate("window.location.href") and
                  page.evaluate("document.getElementById('status').textContent") == "Link copied",
                  "Copy link puts the dungeon's address on the clipboard", repr(copied))
    page.open(copied)
    again = waitForLine(page, "dungeon ")
    checks.expect(again is not None and again == newDungeon, "the copied link opens the same dungeon",
                  "dungeon lines differ" if again else consoleSummary(page))


# --- The same seed on the desktop and in the browser ---

def desktopLines(desktop, seed, repoRoot):
    """The desktop game's seed and dungeon lines for the seed; the dungeon line is None where the
    game prints none."""
    if not os.access(desktop, os.X_OK):
        raise RuntimeError("no desktop game to compare with at " + desktop)
    with tempfile.TemporaryDirectory(prefix="cairnholt-desktop-") as home:
        return desktopLinesIn(desktop, seed, repoRoot, homeCheck.ownEnvironment(home))


def desktopLinesIn(desktop, seed, repoRoot, environment):
    process = subprocess.Popen([desktop, "--seed", str(seed), "--print-dungeon"], cwd=repoRoot, env=environment,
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
    repoRoot = REPO_ROOT
    executable = chromiumCommand()
    if executable is None:
        print("web: skipped: no chromium on PATH (set CAIRNHOLT_CHROMIUM to a Chromium of your own)")
        return 0
    recordingsDir = os.path.join(repoRoot, "tests", "recordings")
    server = servePages(pagesDir, recordingsDir)
    baseUrl = "http://127.0.0.1:%d" % server.server_address[1]
    browser = Browser(executable)
    checks = Checks()
    checkServer(checks, baseUrl, pagesDir, server.server_address[1])
    pages = []
    desktopWidths = None
    try:
        page = browser.newPage()
        pages.append(page)
        if checkPage(checks, page, "%s/cairnholt/?seed=%d" % (baseUrl, SEED), "cairnholt") is not None:
            checkPageItself(checks, page, baseUrl + "/cairnholt/", "Cairnholt")
            desktopWidths = checkWheel(checks, page, desktop, repoRoot)
            checkKeys(checks, page)
            checkFullScreen(checks, page)
            checkBrokenRoom(checks, page)
        fixedPage = browser.newPage()
        pages.append(fixedPage)
        if checkPage(checks, fixedPage, "%s/cairnholt_fixed/?seed=%d" % (baseUrl, SEED),
                     "cairnholt_fixed") is not None:
            checkPageItself(checks, fixedPage, baseUrl + "/cairnholt_fixed/", "Cairnholt — fixed catalogue")
            checkGameKeys(checks, fixedPage)
        checkConsoleText(checks, pages)
        checkNoWarnings(checks, pages)
        phonePage = browser.newPage()
        pages.append(phonePage)
        checkTouch(checks, phonePage, baseUrl, desktopWidths)
        checkLink(checks, fixedPage, baseUrl)
        checkIndex(checks, fixedPage, baseUrl)
        checkBadSeeds(checks, fixedPage, baseUrl, desktop, repoRoot)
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
