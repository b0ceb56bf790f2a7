"""Each AI service's official client against a loopback stand-in of its API, driven the way a run
drives it: `get_ai_provider()` through the healing manager, on a real page in Chromium."""
import json
import logging
import re
import socket
import time

import anthropic  # noqa: F401 - the wire tests need every client: pip install -e '.[test,all]'
import google.genai  # noqa: F401
import openai  # noqa: F401
import pytest

from page_fixtures_healing import live_page, manager  # noqa: F401 - fixtures
from service_stand_ins import OPENAI, SERVICES, Scripted, as_json, stand_in  # noqa: F401 - fixture
from tervana_framework.core.providers._service import MAX_OUTPUT_TOKENS, Usage

KEY = "sk-test-4b1d-secret-key"
MODEL = "test-model"
PAGE_URL = "https://shop.example/checkout"
PAGE_HTML = '<html><body><form><button id="pay-now" type="button">Pagar</button></form></body></html>'
PROVIDERS_LOGGER = "tervana_framework.core.providers"
MANAGER_ERROR = "SELF_HEALING: Error llamando a proveedor de IA: "

AI_VARIABLES = ("AI_PROVIDER", "AI_TIMEOUT_S", "AI_MAX_RETRIES", "GEMINI_API_KEY", "GOOGLE_API_KEY",
                "GEMINI_MODEL", "GOOGLE_GEMINI_BASE_URL", "OPENAI_API_KEY", "OPENAI_MODEL",
                "OPENAI_BASE_URL", "AZURE_OPENAI_API_KEY", "AZURE_OPENAI_ENDPOINT",
                "AZURE_OPENAI_DEPLOYMENT", "AZURE_OPENAI_API_VERSION", "OPENAI_API_VERSION",
                "ANTHROPIC_API_KEY", "ANTHROPIC_AUTH_TOKEN", "ANTHROPIC_MODEL", "ANTHROPIC_BASE_URL",
                "OLLAMA_HOST", "OLLAMA_MODEL", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY",
                "http_proxy", "https_proxy", "all_proxy")

by_service = pytest.mark.parametrize("service", SERVICES, ids=[s.provider for s in SERVICES])


@pytest.fixture
def use(monkeypatch, stand_in):
    """Points the chosen service's client at the stand-in; extra variables override."""
    def configure(service, url=None, **extra):
        for name in AI_VARIABLES:
            monkeypatch.delenv(name, raising=False)
        settings = {"AI_PROVIDER": service.provider, service.model_variable: MODEL, "AI_TIMEOUT_S": "5",
                    "AI_MAX_RETRIES": "1", **service.env(url or stand_in.url, KEY), **extra}
        for name, value in settings.items():
            monkeypatch.setenv(name, value)
    return configure


@pytest.fixture
def heal(manager, live_page):  # noqa: F811
    live_page.route(PAGE_URL, lambda route: route.fulfill(body=PAGE_HTML, content_type="text/html"))
    live_page.goto(PAGE_URL)

    def attempt(failed="#pay"):
        return manager.attempt_heal(live_page, failed, "pay_button", "click",
                                    "Cuando pago el pedido", "Pago", "Tienda")
    yield attempt
    if manager._provider is not None:
        manager._provider.close()


@pytest.fixture(autouse=True)
def logs(caplog):
    """Every record of the run at DEBUG, from every logger; none may show the key."""
    caplog.set_level(logging.DEBUG)

    def records(name=None, level=None):
        return [r.getMessage() for r in caplog.records
                if (name is None or r.name == name) and (level is None or r.levelno == level)]
    yield records
    assert all(KEY not in message for message in records())


def manager_errors(logs):
    return [m for m in logs(level=logging.ERROR) if m.startswith(MANAGER_ERROR)]


@by_service
def test_a_reply_heals_the_selector(service, use, stand_in, heal, manager, logs):  # noqa: F811
    use(service)
    stand_in.script(Scripted(body=service.text("#pay-now")))

    assert heal("#pay") == "#pay-now"

    (request,) = stand_in.requests
    body = request.json()
    assert request.path == service.path(MODEL)
    assert service.model_of(body) in (None, MODEL)
    if service.key_header(KEY):
        header, value = service.key_header(KEY)
        assert request.headers[header] == value
    assert "#pay" in service.prompt_of(body) and "pay_button" in service.prompt_of(body)
    temperature = None if service.provider == "anthropic" else 0.1  # its API takes no sampling
    assert service.sampling_of(body) == (temperature, MAX_OUTPUT_TOKENS)
    assert manager._provider.usage == Usage(input_tokens=11, output_tokens=3, requests=1)
    assert any("11 input and 3 output tokens" in m for m in logs(PROVIDERS_LOGGER, logging.DEBUG))


@by_service
@pytest.mark.parametrize("status, message", [(401, f"invalid key {KEY}"), (404, f"model {MODEL} not found")])
def test_a_permanent_failure_stops_asking_for_the_run(service, status, message, use, stand_in, heal,
                                                      manager, logs):  # noqa: F811
    use(service)
    message = message.replace(KEY, KEY if service.key_header(KEY) else "none")  # Ollama has no key
    stand_in.script(Scripted(status=status, body=service.error(status, message)))

    assert heal("#pay") is None
    assert heal("#other") is None

    assert len(stand_in.requests) == 1
    (warning,) = logs(PROVIDERS_LOGGER, logging.WARNING)
    shown = message.replace(KEY, "***")
    assert re.fullmatch(rf"{service.provider}: \w+, HTTP {status}: {re.escape(shown)}; "
                        rf"{service.provider} is not asked again in this run", warning), warning
    assert not manager._provider and manager_errors(logs) == []


@by_service
def test_a_rate_limit_is_waited_out_as_the_service_asks(service, use, stand_in, heal, logs):  # noqa: F811
    use(service)
    stand_in.script(Scripted(status=429, body=service.error(429, "slow down"), headers={"Retry-After": "1"}),
                    Scripted(body=service.text("#pay-now")))

    assert heal("#pay") == "#pay-now"

    assert len(stand_in.requests) == 2
    (notice,) = logs(PROVIDERS_LOGGER, logging.INFO)
    assert re.fullmatch(rf"{service.provider}: \w+, HTTP 429: slow down; retry 1 of 1 in 1.0 s", notice), notice


@by_service
def test_a_wait_longer_than_the_time_out_is_not_made(service, use, stand_in, heal, logs):  # noqa: F811
    use(service, AI_TIMEOUT_S="2")
    stand_in.script(Scripted(status=429, body=service.error(429, "slow down"), headers={"Retry-After": "60"}))

    assert heal("#pay") is None

    assert len(stand_in.requests) == 1
    (error,) = manager_errors(logs)
    assert error.startswith(f"{MANAGER_ERROR}{service.provider}: ")
    assert error.endswith("HTTP 429: slow down (no time left within AI_TIMEOUT_S=2 to retry)")


@by_service
def test_server_errors_are_retried_then_reported(service, use, stand_in, heal, manager, logs):  # noqa: F811
    use(service)
    secret = KEY if service.key_header(KEY) else "none"
    stand_in.script(Scripted(status=500, body=service.error(500, f"boom near {secret}")))

    assert heal("#pay") is None

    assert len(stand_in.requests) == 2
    (error,) = manager_errors(logs)
    shown = "***" if service.key_header(KEY) else "none"
    assert re.fullmatch(rf"{MANAGER_ERROR}{service.provider}: \w+, HTTP 500: boom near {re.escape(shown)} "
                        r"\(after 2 attempts, no retries left\)", error), error
    assert manager._provider  # asked again at the next healing


@by_service
def test_a_refused_connection_is_retried_then_reported(service, use, heal, manager, logs):  # noqa: F811
    with socket.socket() as probe:  # a port where nothing listens
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    use(service, url=f"http://127.0.0.1:{port}")

    assert heal("#pay") is None

    (notice,) = logs(PROVIDERS_LOGGER, logging.INFO)
    assert notice.startswith(f"{service.provider}: ") and notice.endswith("; retry 1 of 1 in 0.5 s")
    (error,) = manager_errors(logs)
    assert error.startswith(f"{MANAGER_ERROR}{service.provider}: ")
    assert error.endswith("(after 2 attempts, no retries left)")


@by_service
def test_a_slow_service_is_cut_off_by_the_time_out(service, use, stand_in, heal, logs):  # noqa: F811
    use(service, AI_TIMEOUT_S="0.3")
    stand_in.script(Scripted(body=service.text("#pay-now"), delay_s=3))

    assert heal("#pay") is None

    assert len(stand_in.requests_seen(1)) == 1  # no time left for another try
    (error,) = manager_errors(logs)
    assert error.startswith(f"{MANAGER_ERROR}{service.provider}: ")
    assert error.endswith("(AI_TIMEOUT_S=0.3 used up)")


@by_service
@pytest.mark.parametrize("body", [b'{"choices": [', b"<html>Bad gateway</html>"], ids=["cut", "html"])
def test_a_reply_that_is_not_json_is_reported(service, body, use, stand_in, heal, logs):  # noqa: F811
    use(service)
    stand_in.script(Scripted(body=body))

    assert heal("#pay") is None

    assert len(stand_in.requests) == 1
    (error,) = manager_errors(logs)
    assert error.startswith(f"{MANAGER_ERROR}{service.provider}: ")


@by_service
def test_a_blocked_or_empty_reply_is_no_suggestion(service, use, stand_in, heal, manager, logs):  # noqa: F811
    use(service)
    stand_in.script(Scripted(body=service.empty))

    assert heal("#pay") is None

    assert logs(PROVIDERS_LOGGER, logging.WARNING) == [
        f"{service.provider}: the reply has no text ({service.empty_reason}); no suggestion"]
    assert manager_errors(logs) == [] and manager._provider


@pytest.mark.parametrize("provider, variable, value", [
    ("openai", "OPENAI_BASE_URL", "http://127.0.0.1:99999"),
    ("anthropic", "ANTHROPIC_BASE_URL", "ftp://gateway.example"),
    ("gemini", "GOOGLE_GEMINI_BASE_URL", "http://"),
    ("azure", "AZURE_OPENAI_ENDPOINT", "my-resource.openai.azure.com"),
    ("ollama", "OLLAMA_HOST", "127.0.0.1:port"),
])
def test_a_malformed_base_url_leaves_healing_off_with_one_warning(provider, variable, value, use, heal,
                                                                  manager, logs):  # noqa: F811
    service = next(s for s in SERVICES if s.provider == provider)
    use(service, **{variable: value})

    assert heal("#pay") is None

    (warning,) = logs("tervana_framework.core.selfmend", logging.WARNING)
    assert warning.startswith(f"SELF_HEALING: No se pudo inicializar proveedor de IA: {variable} ")
    assert manager.enabled is False


@pytest.mark.parametrize("model, temperature", [(None, None), ("o4-mini", None), ("gpt-4.1-mini", 0.1)])
def test_openai_sampling_only_for_models_that_accept_it(model, temperature, use, stand_in, monkeypatch):
    from tervana_framework.core.ai_provider import get_ai_provider
    from tervana_framework.core.providers.openai_chat import DEFAULT_MODEL
    openai = next(s for s in SERVICES if s.provider == "openai")
    use(openai)
    if model is None:
        monkeypatch.delenv("OPENAI_MODEL")
    else:
        monkeypatch.setenv("OPENAI_MODEL", model)
    stand_in.script(Scripted(body=openai.text("#pay-now")))
    provider = get_ai_provider()
    try:
        assert provider.generate("prompt", temperature=0.1) == "#pay-now"
    finally:
        provider.close()
    body = stand_in.requests[0].json()
    assert (body["model"], body.get("temperature")) == (model or DEFAULT_MODEL, temperature)


def _gemini_error(status, message, detail):
    return as_json({"error": {"code": status, "message": message, "status": "X", "details": [detail]}})


def test_gemini_refused_key_is_a_400_that_stops_asking(use, stand_in, heal, manager, logs):  # noqa: F811
    gemini = next(s for s in SERVICES if s.provider == "gemini")
    use(gemini)
    stand_in.script(Scripted(status=400, body=_gemini_error(
        400, "API key not valid. Please pass a valid API key.",
        {"@type": "type.googleapis.com/google.rpc.ErrorInfo", "reason": "API_KEY_INVALID"})))

    assert heal("#pay") is None and heal("#other") is None

    assert len(stand_in.requests) == 1
    (warning,) = logs(PROVIDERS_LOGGER, logging.WARNING)
    assert warning.startswith("gemini: ClientError, HTTP 400: API key not valid.")
    assert not manager._provider


def test_gemini_retry_delay_in_the_error_details_is_honoured(use, stand_in, heal, logs):  # noqa: F811
    gemini = next(s for s in SERVICES if s.provider == "gemini")
    use(gemini)
    stand_in.script(Scripted(status=429, body=_gemini_error(
        429, "Quota exceeded", {"@type": "type.googleapis.com/google.rpc.RetryInfo", "retryDelay": "1s"})),
        Scripted(body=gemini.text("#pay-now")))

    assert heal("#pay") == "#pay-now"

    assert logs(PROVIDERS_LOGGER, logging.INFO) == [
        "gemini: ClientError, HTTP 429: Quota exceeded; retry 1 of 1 in 1.0 s"]


RUN_FILES = {
    "features/environment.py": "from tervana_framework.stephook import *  # noqa\n",
    "features/steps/steps.py": '''from behave import given, when, then


@given("the payment page")
def payment_page(context):
    context.page.set_content("""<button id="pay-now" onclick="document.title='paid'">Pagar</button>""")


@when('I click "{element}"')
def click(context, element):
    context.element_locator.click(element)


@then("the order is paid")
def paid(context):
    assert context.page.title() == "paid"
''',
    "features/pay.feature": "Feature: Pay\n\n  Scenario: I pay\n    Given the payment page\n"
                            '    When I click "checkout.pay_button"\n    Then the order is paid\n',
    "pages/checkout.yaml": 'page: checkout\nelements:\n  pay_button: "#pay"\n',
}


def test_a_behave_run_heals_through_the_service_and_reports_its_tokens(use, stand_in, tmp_path):
    from behave_runs import run_behave, write_project
    gemini = next(s for s in SERVICES if s.provider == "gemini")
    use(gemini)
    stand_in.script(Scripted(body=gemini.text("#pay-now")))
    project = write_project(tmp_path, RUN_FILES)

    result = run_behave(project, {"SELF_HEALING_ENABLED": "true", "SELECTOR_TIMEOUT_MS": "1000",
                                  "LOG_LEVEL": "DEBUG", "REPORT_DIR": "reports"})

    assert result.returncode == 0, result.output
    assert len(stand_in.requests) == 1
    (report,) = [json.loads(p.read_text(encoding="utf-8")) for p in (project / "reports").glob("healing_report-*.json")]
    assert report["token_usage"] == {"input_tokens": 11, "output_tokens": 3, "requests": 1}
    written = [p.read_text(encoding="utf-8", errors="replace") for p in (project / "reports").rglob("*") if p.is_file()]
    assert all(KEY not in text for text in [result.output, *written])


@by_service
def test_the_time_out_is_a_deadline_for_the_whole_reply(service, use, stand_in, heal, manager, logs):  # noqa: F811
    use(service, AI_TIMEOUT_S="1", AI_MAX_RETRIES="0")
    stand_in.script(Scripted(body=service.text("#pay-now"), trickle_s=0.2))  # a byte every 0.2 s
    started = time.monotonic()

    assert heal("#pay") is None

    assert time.monotonic() - started < 8  # the whole reply takes 30 s or more
    (error,) = manager_errors(logs)
    # The status is named when it came before the deadline (not always so on a slow machine).
    assert re.match(rf"{re.escape(MANAGER_ERROR + service.provider)}: CallTimeout(, HTTP 200)?: no complete reply within",
                    error), error
    assert manager._provider.state.timed_out == 1


@by_service
def test_a_reply_longer_than_any_selector_is_no_suggestion(service, use, stand_in, heal, manager, logs):  # noqa: F811
    use(service)
    stand_in.script(Scripted(body=service.text("#a" * 500_000)))

    assert heal("#pay") is None

    assert len(stand_in.requests) == 1  # not sent back in a second prompt
    (warning,) = logs(PROVIDERS_LOGGER, logging.WARNING)
    assert warning == (f"{service.provider}: the reply is 1000000 characters long, longer than any selector "
                       "could be; no suggestion")
    assert all(len(message) < 10_000 for message in logs())


@by_service
def test_invisible_characters_never_leave_the_reply(service, use, stand_in, heal, logs):  # noqa: F811
    use(service)
    stand_in.script(Scripted(body=service.text("#pay\x1b\x07\x00\u202e-now")))

    assert heal("#pay") == "#pay-now"
    assert not any(char in message for message in logs() for char in "\x1b\x07\x00\u202e")


@pytest.mark.parametrize("provider", ["openai", "anthropic", "gemini"])
def test_a_password_in_the_base_url_is_masked_in_the_clients_own_logs(provider, use, stand_in, heal, logs):  # noqa: F811
    service = next(s for s in SERVICES if s.provider == provider)
    url = stand_in.url.replace("http://", "http://gateway-user:pa55-w0rd-secret@")
    use(service, url=url)
    stand_in.script(Scripted(body=service.text("#pay-now")))

    heal("#pay")

    assert len(logs()) > 3  # the clients' DEBUG records are there
    assert not any("pa55-w0rd-secret" in message for message in logs())


@by_service
@pytest.mark.parametrize("status", [200, 500])
def test_a_body_that_is_not_utf8_names_the_status(service, status, use, stand_in, heal, logs):  # noqa: F811
    use(service, AI_MAX_RETRIES="0")
    stand_in.script(Scripted(status=status, body=b'{"error": "\xff\xfe broken"}'))

    assert heal("#pay") is None

    errors = manager_errors(logs)  # Gemini reads a 200 it cannot decode as a reply with no candidates
    assert errors or (service.provider, status) == ("gemini", 200)
    assert all(f"HTTP {status}" in error for error in errors), errors


@pytest.mark.parametrize("reply, timeout_s, state, reason, banner", [
    (Scripted(status=401, body=OPENAI.error(401, "Incorrect API key provided")), "5", "stopped",
     "the AI service could not be used: openai: AuthenticationError, HTTP 401: Incorrect API key",
     "The AI service stopped being asked: openai: AuthenticationError, HTTP 401"),
    (Scripted(status=429, body=OPENAI.error(429, "slow down"), headers={"Retry-After": "60"}), "2", "rate_limited",
     "the AI service gave no usable reply (last error: openai: ", "AI service: 1 request(s) rate-limited."),
    (Scripted(body=OPENAI.text("#pay-now"), trickle_s=0.5), "1", "timed_out",
     "the AI service gave no usable reply (last error: openai: CallTimeout", "AI service: 1 request(s) timed out."),
], ids=["refused key", "rate limit", "time-out"])
def test_the_services_state_is_in_the_report_with_the_requests_sent(use, stand_in, tmp_path, page, reply, timeout_s,
                                                                     state, reason, banner):
    from behave_runs import run_behave, write_project
    use(OPENAI, AI_TIMEOUT_S=timeout_s)
    stand_in.script(reply)
    project = write_project(tmp_path, RUN_FILES)

    result = run_behave(project, {"SELF_HEALING_ENABLED": "true", "SELECTOR_TIMEOUT_MS": "300",
                                  "REPORT_DIR": "reports"})

    assert result.returncode != 0
    (path,) = (project / "reports").glob("healing_report-*.json")
    report = json.loads(path.read_text(encoding="utf-8"))
    assert report["token_usage"]["requests"] == len(stand_in.requests) == 1
    assert report["ai_service"][state]  # a count of 1, or why the service was no longer asked
    (attempt,) = report["attempts"]
    assert attempt["reason"].startswith(reason), attempt["reason"]
    page.goto(path.with_suffix(".html").as_uri())
    assert page.locator("#ai-service").inner_text().startswith(banner)
    assert page.locator("[data-total='AI requests'] .value").inner_text() == "1"
