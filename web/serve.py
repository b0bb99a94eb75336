#!/usr/bin/python3
"""Serves the web build's pages on 127.0.0.1, as a static host would.

Only the published files are served (the pages, their code, data and pictures; never the build
folder's other files, and no folder listings). Where the browser accepts gzip and a precompressed
FILE.gz lies beside FILE, that is sent with Content-Encoding: gzip. The WebAssembly module goes as
application/wasm, which lets the browser compile it while it downloads.

usage: serve.py FOLDER PORT
"""

import errno
import functools
import http.server
import os
import sys

# What a page of the build is made of, by the file's extension, with the type it is sent as.
TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".png": "image/png",
    # A recording put beside a page, for its ?replay=NAME.
    ".rec": "application/x-ndjson",
}


def acceptsGzip(header):
    """True where an Accept-Encoding header takes gzip (and does not refuse it with q=0)."""
    for part in (header or "").split(","):
        name, _, parameters = part.strip().partition(";")
        if name.strip().lower() in ("gzip", "*"):
            quality = parameters.strip().replace(" ", "")
            return quality not in ("q=0", "q=0.0", "q=0.00", "q=0.000")
    return False


class PageHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?", 1)[0].endswith("/"):
                # A folder's address without its slash: the page's relative links need it.
                self.send_response(301)
                parts = self.path.split("?", 1)
                self.send_header("Location", parts[0] + "/" + ("?" + parts[1] if len(parts) > 1 else ""))
                self.send_header("Content-Length", "0")
                self.end_headers()
                return None
            path = os.path.join(path, "index.html")
        kind = TYPES.get(os.path.splitext(path)[1])
        if kind is None or not os.path.isfile(path):
            self.send_error(404, "Not found")
            return None
        sent = path
        compressed = path + ".gz"
        encoded = acceptsGzip(self.headers.get("Accept-Encoding")) and os.path.isfile(compressed)
        if encoded:
            sent = compressed
        try:
            body = open(sent, "rb")
        except OSError:
            self.send_error(404, "Not found")
            return None
        self.send_response(200)
        self.send_header("Content-Type", kind)
        if encoded:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(os.fstat(body.fileno()).st_size))
        # The pages are rebuilt often while one works on them: always asked for afresh.
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        return body


def makeServer(folder, port, handlerClass=None):
    handler = functools.partial(handlerClass or PageHandler, directory=folder)
    return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)


def main():
    if len(sys.argv) != 3 or not sys.argv[2].isdigit():
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    folder, port = sys.argv[1], int(sys.argv[2])
    try:
        server = makeServer(folder, port)
    except OSError as error:
        if error.errno == errno.EADDRINUSE:
            print("scripts/web: port %d is in use; pick another with scripts/web --serve PORT" % port,
                  file=sys.stderr)
        else:
            print("scripts/web: cannot serve on 127.0.0.1:%d: %s" % (port, error.strerror), file=sys.stderr)
        return 2
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
