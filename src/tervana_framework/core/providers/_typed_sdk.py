"""Errors of the openai and anthropic client libraries, which share one shape: a status error
with the response and its decoded body, a connection error, and a time-out."""

from ._env import base_url, call_settings, client_library, model_name, required, url_secrets
from ._failures import Failure, body_message, from_exception, from_status, short
from ._service import ServiceProvider


def sdk_failure(error: Exception, sdk) -> Failure:
    if isinstance(error, sdk.APIStatusError):
        message = body_message(error.body) or getattr(error, "message", "") or ""
        return from_status(error, error.status_code, message, error.response.headers)
    if isinstance(error, sdk.APIResponseValidationError):
        return Failure(kind=type(error).__name__, status=error.status_code,
                       message=short(f"the reply does not have the expected form: {error.message}"))
    return from_exception(error)


class TypedSdkProvider(ServiceProvider):
    """A service whose client takes api_key, base_url, timeout and max_retries."""

    key_variable = url_variable = model_variable = default_model = library = client_class = ""

    def __init__(self, model: str | None = None):
        (key,) = required(self.key_variable)
        self._sdk = client_library(self.library, self.library)
        url = base_url(self.url_variable)
        settings = call_settings()
        super().__init__(model_name(model, self.model_variable, self.default_model), [key, *url_secrets(url)],
                         settings)
        # Retries are ours (the same for every service), so the client makes none of its own.
        self._client = self._build_client(lambda: getattr(self._sdk, self.client_class)(
            api_key=key, base_url=url, timeout=settings.timeout_s, max_retries=0,
            http_client=self._sdk.DefaultHttpxClient(event_hooks={"response": [self._saw_response]})))

    def _failure_of(self, error):
        return sdk_failure(error, self._sdk)
