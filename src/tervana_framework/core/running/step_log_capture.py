"""The steps' log records in behave's log capture, with captured hooks.

behave captures a scenario's log records with a handler on the root logger, set up before
before_scenario runs. Capturing that hook's own output sets up a second such handler, and
setting it up removes every other one, the scenario's too; so, in every project whose
environment has a before_scenario hook, the steps' records (the framework's healing lines
among them) miss the captured output of a failing scenario and go to standard error instead.
Called from inside before_scenario, this puts the scenario's handler back; the hook's own
handler is removed at the hook's end as before.
"""

import logging


def keep_step_log_capture(context) -> None:
    runner = getattr(context, "_runner", None)
    handler = getattr(getattr(runner, "capture_controller", None), "capture_log", None)
    if isinstance(handler, logging.Handler):
        root = logging.getLogger()
        if handler not in root.handlers:
            root.addHandler(handler)
