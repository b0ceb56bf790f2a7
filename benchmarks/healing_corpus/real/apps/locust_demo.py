"""A short load test of a small web shop, shown in Locust's web UI; the same code for every release.

    python locust_demo.py PORT WORKDIR

Serves the shop (a dozen endpoints, some failing on purpose) on loopback at TARGET_PORT, writes
WORKDIR/locustfile.py (three user classes: Shopper, MobileClient and Comprador, the Spanish
storefront) and runs Locust with its web UI on PORT: the test starts by itself, runs for a few
seconds against the shop and stops, so the statistics, failures and exceptions the UI shows stay
as they were when it stopped. Nothing leaves loopback.

CORPUS_VARIANT=pruned: the same test without the MobileClient user class (its stock and review
requests, its stock failure and its exception gone) and without the Spanish storefront's
"/es/ofertas"; "/es/productos", "/products" and the checkout's failure stay.
"""
import json
import os
import signal
import subprocess
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

TARGET_PORT = 48799
PRUNED = os.getenv("CORPUS_VARIANT") == "pruned"
RUN_TIME = "8s"

PRODUCTS = [
    {"id": 1, "name": "Trail running shoes", "price": 89.0, "stock": 14},
    {"id": 2, "name": "Waterproof jacket", "price": 129.0, "stock": 6},
    {"id": 3, "name": "Merino wool socks", "price": 15.5, "stock": 40},
    {"id": 4, "name": "Camping stove", "price": 54.0, "stock": 0},
    {"id": 5, "name": "Mochila de senderismo 30 L", "price": 72.0, "stock": 9},
    {"id": 6, "name": "Linterna frontal", "price": 24.9, "stock": 21},
]


class Shop(BaseHTTPRequestHandler):
    counts: dict = {}
    lock = threading.Lock()

    def log_message(self, *args):
        pass

    def tick(self, key: str) -> int:
        with self.lock:
            self.counts[key] = self.counts.get(key, 0) + 1
            return self.counts[key]

    def reply(self, status: int, body, kind: str = "application/json"):
        data = body.encode() if isinstance(body, str) else json.dumps(body).encode()
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        path = self.path.split("?")[0]
        if path in ("/", "/es/productos", "/es/ofertas"):
            return self.reply(200, "<html><body><h1>Trailhead Outdoor Shop</h1></body></html>", "text/html")
        if path == "/products":
            return self.reply(200, PRODUCTS)
        if path.startswith("/products/"):
            number = int(path.rsplit("/", 1)[1])
            product = next((p for p in PRODUCTS if p["id"] == number), None)
            return self.reply(200, product) if product else self.reply(404, {"error": "no such product"})
        if path == "/search":
            return self.reply(200, {"results": PRODUCTS[:3]})
        if path == "/cart":
            return self.reply(200, {"items": [{"id": 3, "qty": 2}], "total": 31.0})
        if path == "/account/orders":
            return self.reply(200, [{"order": 1042, "status": "shipped"}, {"order": 1057, "status": "pending"}])
        if path.startswith("/api/stock/"):
            number = int(path.rsplit("/", 1)[1])
            if number == 4:
                return self.reply(404, {"error": "sold out"})
            return self.reply(200, {"id": number, "stock": 5})
        if path == "/static/app.css":
            return self.reply(200, "body { margin: 0 }", "text/css")
        return self.reply(404, {"error": "not found"})

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.rfile.read(length)
        path = self.path.split("?")[0]
        if path == "/login":
            return self.reply(200, {"token": "demo"})
        if path == "/cart/items":
            return self.reply(201, {"ok": True})
        if path == "/checkout":
            if self.tick("checkout") % 4 == 0:
                return self.reply(503, {"error": "payment gateway timeout"})
            return self.reply(200, {"order": 1100})
        if path == "/api/reviews":
            return self.reply(201, {"saved": True})
        return self.reply(404, {"error": "not found"})


LOCUSTFILE = '''
import random

from locust import HttpUser, between, task


class Shopper(HttpUser):
    weight = 3
    wait_time = between(0.2, 0.6)

    def on_start(self):
        self.client.post("/login", json={"user": "maria@example.com", "password": "demo-pass-123"})

    @task(4)
    def home(self):
        self.client.get("/")
        self.client.get("/static/app.css")

    @task(3)
    def browse(self):
        self.client.get("/products")
        self.client.get(f"/products/{random.randint(1, 6)}", name="/products/[id]")

    @task(2)
    def search(self):
        self.client.get("/search?q=jacket", name="/search?q=[term]")

    @task(2)
    def buy(self):
        self.client.post("/cart/items", json={"id": 3, "qty": 2})
        cart = self.client.get("/cart").json()
        if random.random() < 0.2:
            assert cart["total"] == 30.0, "cart total does not match the items"
        with self.client.post("/checkout", json={"card": "4242"}, catch_response=True) as response:
            if response.status_code == 503:
                response.failure("Payment gateway timeout")

    @task(1)
    def orders(self):
        self.client.get("/account/orders")
'''

MOBILE = '''

class MobileClient(HttpUser):
    weight = 1
    wait_time = between(0.3, 0.8)

    @task(2)
    def stock(self):
        self.client.get(f"/api/stock/{random.choice([1, 2, 4])}", name="/api/stock/[id]")

    @task(1)
    def review(self):
        reply = self.client.post("/api/reviews", json={"product": 2, "rating": 4}).json()
        print(reply["review_id"])
'''

SPANISH = '''

class Comprador(HttpUser):
    weight = 1
    wait_time = between(0.3, 0.8)

    @task(2)
    def productos(self):
        self.client.get("/es/productos")
'''

OFFERS = '''
    @task(1)
    def ofertas(self):
        self.client.get("/es/ofertas")
'''


def main() -> None:
    port, work = int(sys.argv[1]), Path(sys.argv[2])
    server = ThreadingHTTPServer(("127.0.0.1", TARGET_PORT), Shop)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    source = LOCUSTFILE + ("" if PRUNED else MOBILE) + SPANISH + ("" if PRUNED else OFFERS)
    (work / "locustfile.py").write_text(source, encoding="utf-8")
    locust = Path(sys.executable).parent / "locust"
    argv = [str(locust), "-f", str(work / "locustfile.py"), "--web-host", "127.0.0.1", "--web-port", str(port),
            "-H", f"http://127.0.0.1:{TARGET_PORT}", "-u", "12", "-r", "6", "--run-time", RUN_TIME, "--autostart",
            "--class-picker"]
    child = subprocess.Popen(argv, cwd=work)
    signal.signal(signal.SIGTERM, lambda *_: child.terminate())  # the UI goes with this script
    try:
        child.wait()
    finally:
        server.shutdown()


if __name__ == "__main__":
    main()
