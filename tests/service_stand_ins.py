"""Loopback stand-ins for the AI services: a small HTTP server that answers from a script and
keeps every request, and for each service just enough of its API to talk to its client."""

import json
import threading
import time
from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from typing import Callable
from urllib.parse import urlsplit

import pytest


@dataclass
class Scripted:
    status: int = 200
    body: bytes = b"{}"
    headers: dict = field(default_factory=dict)
    delay_s: float = 0.0
    trickle_s: float = 0.0  # the body sent one byte at a time, this long apart


@dataclass
class Seen:
    method: str
    path: str
    query: str
    headers: dict
    body: bytes

    def json(self):
        return json.loads(self.body)


class StandIn:
    """Answers each request with the next scripted reply; the last one repeats."""

    def __init__(self):
        self.requests: list[Seen] = []
        self._script: list[Scripted] = []
        self._closing = threading.Event()
        stand_in = self

        class Handler(BaseHTTPRequestHandler):
            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                parts = urlsplit(self.path)
                stand_in.requests.append(Seen("POST", parts.path, parts.query,
                                              {k.lower(): v for k, v in self.headers.items()},
                                              self.rfile.read(length)))
                reply = stand_in._next()
                if reply.delay_s and stand_in._closing.wait(reply.delay_s):
                    return
                try:
                    self.send_response(reply.status)
                    headers = {"Content-Type": "application/json", **reply.headers}
                    for name, value in headers.items():
                        self.send_header(name, value)
                    self.send_header("Content-Length", str(len(reply.body)))
                    self.end_headers()
                    if not reply.trickle_s:
                        self.wfile.write(reply.body)
                    for index in range(len(reply.body) if reply.trickle_s else 0):
                        self.wfile.write(reply.body[index:index + 1])
                        self.wfile.flush()
                        if stand_in._closing.wait(reply.trickle_s):
                            return
                except (BrokenPipeError, ConnectionResetError):
                    pass  # the client gave up waiting: what a time-out test wants

            def log_message(self, *args):
                pass

        self._server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._server.daemon_threads = True
        self._thread = threading.Thread(target=self._server.serve_forever, kwargs={"poll_interval": 0.02},
                                        daemon=True)
        self._thread.start()

    @property
    def url(self) -> str:
        return f"http://127.0.0.1:{self._server.server_address[1]}"

    def requests_seen(self, at_least: int, within_s: float = 5.0) -> list[Seen]:
        """The requests once at least `at_least` were read, or when `within_s` ran out: on a loaded
        machine the server's thread may read a request after a client that timed out gave up."""
        deadline = time.monotonic() + within_s
        while len(self.requests) < at_least and time.monotonic() < deadline:
            time.sleep(0.01)
        return self.requests

    def script(self, *replies: Scripted) -> None:
        self._script = list(replies)

    def _next(self) -> Scripted:
        return self._script.pop(0) if len(self._script) > 1 else self._script[0]

    def close(self) -> None:
        self._closing.set()
        self._server.shutdown()
        self._server.server_close()
        self._thread.join()


@pytest.fixture
def stand_in():
    server = StandIn()
    yield server
    server.close()


def as_json(document) -> bytes:
    return json.dumps(document).encode()


@dataclass(frozen=True)
class Service:
    """One AI service as its client meets it."""

    provider: str  # the AI_PROVIDER value
    env: Callable[[str, str], dict]  # (stand-in URL, key) -> environment
    model_variable: str
    path: Callable[[str], str]  # model -> request path
    key_header: Callable[[str], tuple[str, str]]  # key -> (header, value)
    prompt_of: Callable[[dict], str]
    model_of: Callable[[dict], str | None]  # the model named in the body, if it is there
    text: Callable[[str], bytes]  # a reply carrying this text, with token counts 11 and 3
    error: Callable[[int, str], bytes]
    empty: bytes  # a blocked, refused or empty reply
    empty_reason: str  # what the warning says about it
    sampling_of: Callable[[dict], tuple]  # body -> (temperature or None, output-token cap)


def _openai_text(text):
    return as_json({"id": "c1", "object": "chat.completion", "created": 0, "model": "m",
                    "choices": [{"index": 0, "finish_reason": "stop",
                                 "message": {"role": "assistant", "content": text}}],
                    "usage": {"prompt_tokens": 11, "completion_tokens": 3, "total_tokens": 14}})


def _openai_error(status, message):
    return as_json({"error": {"message": message, "type": "invalid_request_error", "code": str(status)}})


_OPENAI_REFUSAL = as_json({"id": "c1", "object": "chat.completion", "created": 0, "model": "m",
                           "choices": [{"index": 0, "finish_reason": "stop",
                                        "message": {"role": "assistant", "content": None,
                                                    "refusal": "I can't help with that."}}]})


def _chat_sampling(body):
    return body.get("temperature"), body["max_completion_tokens"]


def _chat_prompt(body):
    return body["messages"][0]["content"]


OPENAI = Service(
    "openai", lambda url, key: {"OPENAI_API_KEY": key, "OPENAI_BASE_URL": f"{url}/v1"},
    "OPENAI_MODEL", lambda model: "/v1/chat/completions",
    lambda key: ("authorization", f"Bearer {key}"), _chat_prompt, lambda body: body["model"],
    _openai_text, _openai_error, _OPENAI_REFUSAL, "refused: I can't help with that.", _chat_sampling)

AZURE = Service(
    "azure", lambda url, key: {"AZURE_OPENAI_API_KEY": key, "AZURE_OPENAI_ENDPOINT": url},
    "AZURE_OPENAI_DEPLOYMENT", lambda model: f"/openai/deployments/{model}/chat/completions",
    lambda key: ("api-key", key), _chat_prompt, lambda body: None,
    _openai_text, _openai_error,
    as_json({"id": "c1", "object": "chat.completion", "created": 0, "model": "m", "choices": []}),
    "no choices in the reply", _chat_sampling)

ANTHROPIC = Service(
    "anthropic", lambda url, key: {"ANTHROPIC_API_KEY": key, "ANTHROPIC_BASE_URL": url},
    "ANTHROPIC_MODEL", lambda model: "/v1/messages",
    lambda key: ("authorization", f"Bearer {key}"), _chat_prompt, lambda body: body["model"],
    lambda text: as_json({"id": "m1", "type": "message", "role": "assistant", "model": "m",
                          "content": [{"type": "text", "text": text}], "stop_reason": "end_turn",
                          "usage": {"input_tokens": 11, "output_tokens": 3}}),
    lambda status, message: as_json({"type": "error", "error": {"type": "api_error", "message": message}}),
    as_json({"id": "m1", "type": "message", "role": "assistant", "model": "m", "content": [],
             "stop_reason": "refusal", "stop_details": {"type": "refusal", "category": "cyber"},
             "usage": {"input_tokens": 11, "output_tokens": 0}}),
    "stop_reason=refusal: cyber", lambda body: (body.get("temperature"), body["max_tokens"]))

GEMINI = Service(
    "gemini", lambda url, key: {"GEMINI_API_KEY": key, "GOOGLE_GEMINI_BASE_URL": url},
    "GEMINI_MODEL", lambda model: f"/v1/models/{model}:generateContent",
    lambda key: ("x-goog-api-key", key), lambda body: body["contents"][0]["parts"][0]["text"],
    lambda body: None,
    lambda text: as_json({"candidates": [{"content": {"role": "model", "parts": [{"text": text}]},
                                          "finishReason": "STOP"}],
                          "usageMetadata": {"promptTokenCount": 11, "candidatesTokenCount": 3}}),
    lambda status, message: as_json({"error": {"code": status, "message": message, "status": "ERROR"}}),
    as_json({"promptFeedback": {"blockReason": "SAFETY"},
             "usageMetadata": {"promptTokenCount": 11}}),
    "prompt blocked: SAFETY",
    lambda body: (body["generationConfig"].get("temperature"), body["generationConfig"]["maxOutputTokens"]))

OLLAMA = Service(
    # Ollama's own host:port form, without a scheme.
    "ollama", lambda url, key: {"OLLAMA_HOST": url.removeprefix("http://")},
    "OLLAMA_MODEL", lambda model: "/api/generate",
    lambda key: None, lambda body: body["prompt"], lambda body: body["model"],
    lambda text: as_json({"model": "m", "response": text, "done": True, "done_reason": "stop",
                          "prompt_eval_count": 11, "eval_count": 3}),
    lambda status, message: as_json({"error": message}),
    as_json({"model": "m", "response": "", "done": True, "done_reason": "length"}),
    "done_reason=length",
    lambda body: (body["options"].get("temperature"), body["options"]["num_predict"]))

SERVICES = [GEMINI, OPENAI, AZURE, ANTHROPIC, OLLAMA]
