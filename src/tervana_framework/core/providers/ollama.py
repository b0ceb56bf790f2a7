"""A model served by Ollama, over its HTTP API with the standard library; no client needed.

OLLAMA_HOST takes the forms Ollama itself accepts: host, host:port, :port or a full URL.
"""

import json
import urllib.error
import urllib.request

from ._env import call_settings, model_name, ollama_host
from ._failures import MalformedReply, body_message, from_status, short
from ._service import MAX_OUTPUT_TOKENS, Reply, ServiceProvider

DEFAULT_MODEL = "llama3.2"


class OllamaProvider(ServiceProvider):
    name = "ollama"

    def __init__(self, model: str | None = None):
        self.host = ollama_host()
        super().__init__(model_name(model, "OLLAMA_MODEL", DEFAULT_MODEL), [], call_settings())

    def _send(self, prompt: str, temperature: float, timeout_s: float) -> Reply:
        body = json.dumps({"model": self.model, "prompt": prompt, "stream": False,
                           "options": {"temperature": temperature, "num_predict": MAX_OUTPUT_TOKENS}})
        request = urllib.request.Request(f"{self.host}/api/generate", data=body.encode(),
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=timeout_s) as response:
            self._last_status = response.status
            raw = response.read()
        try:
            document = json.loads(raw)
        except ValueError:
            raise MalformedReply(short(f"the reply is not JSON: {raw[:200]!r}")) from None
        if not isinstance(document, dict):
            raise MalformedReply(short(f"the reply is not a JSON object: {raw[:200]!r}"))
        return Reply(str(document.get("response") or ""),
                     input_tokens=int(document.get("prompt_eval_count") or 0),
                     output_tokens=int(document.get("eval_count") or 0),
                     empty_reason=f"done_reason={document.get('done_reason')}")

    def _failure_of(self, error):
        if isinstance(error, urllib.error.HTTPError):
            with error:  # the error holds the open response
                raw = error.read()
            try:
                message = body_message(json.loads(raw))
            except ValueError:
                message = body_message(raw)
            return from_status(error, error.code, message, error.headers)
        return super()._failure_of(error)
