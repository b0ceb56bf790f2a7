"""While the manager logs a failure it absorbed, that failure is the
handled exception, as inside a Python `except` block: a logging handler
sees it in sys.exc_info(), and an error raised while logging carries it as
__context__. Afterwards the handled exception is what it was before."""
import logging
import sys

import pytest

from tervana_framework.core.selfmend import SelfHealingManager

LOGGER_NAME = "tervana_framework.core.selfmend"


class Broken(Exception):
    pass


class FailingPage:
    url = "https://shop.example/"

    def __init__(self, error):
        self.error = error

    def evaluate(self, script):
        raise self.error

    def locator(self, selector):
        raise self.error


class FailingProvider:
    def __init__(self, error):
        self.error = error

    def generate(self, prompt, temperature):
        raise self.error


def capture(manager, error):
    return manager._capture_relevant_html(FailingPage(error))


def verify(manager, error):
    return manager._verify_selector(FailingPage(error), "#save")


def call_provider(manager, error):
    manager._provider = FailingProvider(error)
    return manager._call_gemini("prompt")


FALLBACKS = pytest.mark.parametrize("run, fallback", [
    (capture, "<error>No se pudo capturar el HTML de la página</error>"),
    (verify, False),
    (call_provider, None),
])


class Recorder(logging.Handler):
    def __init__(self, action=None):
        super().__init__(logging.DEBUG)
        self.seen = []
        self.action = action

    def emit(self, record):
        self.seen.append(sys.exc_info()[1])
        if self.action:
            self.action()


@pytest.fixture
def attach():
    logger = logging.getLogger(LOGGER_NAME)
    level = logger.level
    added = []

    def attach_handler(handler):
        logger.addHandler(handler)
        logger.setLevel(logging.DEBUG)
        added.append(handler)
        return handler

    yield attach_handler
    for handler in added:
        logger.removeHandler(handler)
    logger.setLevel(level)


def python_except_block(error, handler_action):
    """What the same code written in Python gives."""
    try:
        raise error
    except Exception:
        return handler_action()


@FALLBACKS
def test_handler_sees_the_failure_as_handled(attach, run, fallback):
    recorder = attach(Recorder())
    error = Broken("sin conexión")
    outer = ValueError("outer")
    try:
        raise outer
    except ValueError:
        assert run(SelfHealingManager(), error) == fallback
        assert sys.exc_info()[1] is outer
    assert recorder.seen == [error]
    assert python_except_block(error, lambda: sys.exc_info()[1]) is error


@FALLBACKS
def test_error_raised_while_logging_has_the_failure_as_context(attach, run, fallback):
    def fail():
        raise RuntimeError("handler roto")

    attach(Recorder(fail))
    error = Broken("sin conexión")
    with pytest.raises(RuntimeError) as raised:
        run(SelfHealingManager(), error)
    assert raised.value.__context__ is error
    with pytest.raises(RuntimeError) as from_python:
        python_except_block(error, fail)
    assert from_python.value.__context__ is error
    assert sys.exc_info() == (None, None, None)
