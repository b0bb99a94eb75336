#!/usr/bin/python3
"""The web game's first frame against a bare raylib page's, in headless Chromium.

Serves build/web as scripts/web --serve does, opens each page afresh in turn (the game's at a fixed
seed, the bare page built the same way), and takes the time from the navigation to the page's
first WebGL draw call. Prints each page's median and the goal line
`goal web-first-frame-vs-bare: RATIO` (the game's median over the bare page's).

usage: firstFrame.py PAGES_DIR [REPETITIONS]
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "tests", "web"))
import webTest  # noqa: E402 - the browser driver of the web test

# Run in every document before its own scripts: the time of the first draw call, from the
# navigation's start (performance.now()'s origin).
FIRST_DRAW = """(() => {
  for (const kind of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    if (!kind) continue;
    for (const name of ['drawArrays', 'drawElements']) {
      const draw = kind.prototype[name];
      kind.prototype[name] = function () {
        if (window.firstDraw === undefined) window.firstDraw = performance.now();
        return draw.apply(this, arguments);
      };
    }
  }
})()"""


def firstDraw(page, url):
    page.open(url)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        page.pump(0.02)
        drawn = page.evaluate("window.firstDraw === undefined ? null : window.firstDraw")
        if drawn is not None:
            return drawn
    raise RuntimeError("no frame drawn within 20 s on " + url)


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    pagesDir = os.path.abspath(sys.argv[1])
    repetitions = int(sys.argv[2]) if len(sys.argv) == 3 else 9
    executable = webTest.chromiumCommand()
    if executable is None:
        print("bench: no chromium on PATH", file=sys.stderr)
        return 1
    server = webTest.servePages(pagesDir)
    base = "http://127.0.0.1:%d" % server.server_address[1]
    browser = webTest.Browser(executable)
    pages = {"game": "%s/cairnholt/?seed=%d" % (base, webTest.SEED), "bare": base + "/bare_page/"}
    times = {name: [] for name in pages}
    try:
        page = browser.newPage()
        page.call("Page.addScriptToEvaluateOnNewDocument", source=FIRST_DRAW)
        # Once each first, so that neither pays for the browser's own start.
        for url in pages.values():
            firstDraw(page, url)
        for _ in range(repetitions):
            for name, url in pages.items():
                times[name].append(firstDraw(page, url))
        page.close()
    finally:
        browser.close()
        server.shutdown()
    game, bare = statistics.median(times["game"]), statistics.median(times["bare"])
    print("web first frame: game %.0f ms, bare raylib page %.0f ms (medians of %d)" % (game, bare, repetitions))
    print("goal web-first-frame-vs-bare: %.2f" % (game / bare))
    return 0


if __name__ == "__main__":
    sys.exit(main())
