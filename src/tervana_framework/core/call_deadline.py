"""One blocking call under a deadline for the whole of it: connecting, waiting, the whole reply.

A client's own time-outs bound each read, so a service that sends its reply a byte at a time,
or a database server that is paused, could hold a call for as long as it likes. The call runs
in a worker thread and the caller waits for it until the deadline; a call still running then
is left to end by itself (its reads still time out) and its result is dropped.
"""

import threading


class CallTimeout(TimeoutError):
    """No complete reply within the time the call had."""


def within(seconds: float, request, name: str):
    """`request()`'s result, or CallTimeout once `seconds` have passed."""
    outcome: dict = {}
    finished = threading.Event()

    def run():
        try:
            outcome["result"] = request()
        except BaseException as error:  # handed to the caller below
            outcome["error"] = error
        finally:
            finished.set()

    threading.Thread(target=run, name=f"{name} request", daemon=True).start()
    if not finished.wait(seconds):
        raise CallTimeout(f"no complete reply within {seconds:.1f} s")
    if "error" in outcome:
        raise outcome.pop("error")
    return outcome["result"]
