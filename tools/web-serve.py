#!/usr/bin/env python3
"""Serves the browser build (build-web/ by default) on 127.0.0.1.

By default every response carries the headers that make the page
cross-origin isolated (Cross-Origin-Opener-Policy and
Cross-Origin-Embedder-Policy), which give the page shared memory for the
program's 1 ms timer, and a file is sent as the build precompressed it
(name.br with brotli, name.gz with gzip) to a client whose Accept-Encoding
takes it, with Vary: Accept-Encoding so a cache keeps the encodings apart.

--plain serves the folder as the plainest static host does: no isolation
headers, no negotiation, every file as it is on disk. The page has to manage
there by itself (its service worker), and the tests check that it does.
"""

import argparse
import functools
import gzip
import http.server
import io
import os
import sys

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".woff2": "font/woff2",
    ".txt": "text/plain; charset=utf-8",
    ".png": "image/png",
    ".webmanifest": "application/manifest+json",
}
COMPRESSIBLE = {".html", ".js", ".wasm", ".txt", ".webmanifest"}
# The encodings a precompressed sibling may have, best first.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted_encodings(header: str) -> set[str]:
    """The codings an Accept-Encoding header takes (q=0 refuses one)."""
    taken = set()
    for part in header.split(","):
        name, _, parameters = part.strip().partition(";")
        name = name.strip().lower()
        quality = parameters.strip()
        if quality.startswith("q="):
            try:
                if float(quality[2:]) == 0:
                    continue
            except ValueError:
                continue
        if name:
            taken.add(name)
    return taken


class IsolatedHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def end_headers(self):
        if not self.server.plain:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
            self.send_header("Cross-Origin-Resource-Policy", "same-origin")
            self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def send_head(self):
        if self.server.plain:
            return super().send_head()
        path = self.translate_path(self.path)
        extension = os.path.splitext(path)[1]
        if extension not in COMPRESSIBLE or not os.path.isfile(path):
            return super().send_head()
        taken = accepted_encodings(self.headers.get("Accept-Encoding", ""))
        for coding, suffix in ENCODINGS:
            if coding in taken and os.path.isfile(path + suffix):
                with open(path + suffix, "rb") as source:
                    return self.send_encoded(path, coding, source.read())
        if "gzip" in taken:
            # Not precompressed (a file added by hand): compressed here.
            with open(path, "rb") as source:
                return self.send_encoded(path, "gzip", gzip.compress(source.read(), compresslevel=9))
        self.send_response(200)
        self.send_header("Vary", "Accept-Encoding")
        return self.send_file_as_is(path)

    def send_file_as_is(self, path):
        with open(path, "rb") as source:
            body = source.read()
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        return io.BytesIO(body)

    def send_encoded(self, path, coding, body):
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", coding)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        return io.BytesIO(body)

    def log_message(self, format, *args):
        if self.server.verbose:
            super().log_message(format, *args)


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser that goes away in the middle of a file is no error here.
        if isinstance(sys.exc_info()[1], ConnectionError):
            return
        super().handle_error(request, client_address)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--directory", default="build-web")
    parser.add_argument("--port", type=int, default=8017)
    parser.add_argument("--quiet", action="store_true", help="log no requests")
    parser.add_argument("--plain", action="store_true",
                        help="a plain static server: no isolation headers, files as they are")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.directory, "index.html")):
        print(f"web-serve: {args.directory}/index.html is missing; run make web first", file=sys.stderr)
        return 1
    handler = functools.partial(IsolatedHandler, directory=args.directory)
    server = Server(("127.0.0.1", args.port), handler)
    server.verbose = not args.quiet
    server.plain = args.plain
    print(f"shingo: http://127.0.0.1:{server.server_address[1]}/ (Ctrl+C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
