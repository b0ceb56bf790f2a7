"""The demo's own small web site, served on a free loopback port for the length of a run."""

import functools
import threading
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

STATIC = Path(__file__).parent / "static"


class _QuietHandler(SimpleHTTPRequestHandler):
    def log_message(self, format, *args):  # keep behave's output about the tests
        pass


class DemoSite:
    def __init__(self, server: ThreadingHTTPServer):
        self._server = server
        self._thread = threading.Thread(target=server.serve_forever, name="demo-site", daemon=True)

    @classmethod
    def start(cls) -> "DemoSite":
        handler = functools.partial(_QuietHandler, directory=str(STATIC))
        site = cls(ThreadingHTTPServer(("127.0.0.1", 0), handler))
        site._thread.start()
        return site

    @property
    def url(self) -> str:
        host, port = self._server.server_address[:2]
        return f"http://{host}:{port}"

    def stop(self) -> None:
        self._server.shutdown()
        self._server.server_close()
        self._thread.join(timeout=5)
