"""One blocking call under a deadline for the whole of it.

`within`: a client's own time-outs bound each read, so a service that sends its reply a byte at
a time, or a database server that is paused, could hold a call for as long as it likes. The
call runs in a worker thread and the caller waits for it until the deadline; a call still
running then is left to end by itself (its reads still time out) and its result is dropped.

`within_sync_call`: some Playwright requests carry no time-out of their own (a new browser
context, a new page, closing a browser): against a remote server that stopped answering,
without being gone (a frozen process, a dead network path that keeps its TCP session), they
wait forever. The sync API runs each call as a task on its own event loop, through the
object's `_sync`; wrapping that one awaitable in asyncio.wait_for bounds the call without
touching the connection, which stays usable if the answer comes after all.
"""

import asyncio
import threading


class CallTimeout(TimeoutError):
    """No complete reply within the time the call had."""


def within(seconds: float, request, name: str, abandoned=None):
    """`request()`'s result, or CallTimeout once `seconds` have passed. When the caller gave up,
    `abandoned(result)` runs in the worker once the request has ended (result None after an
    error): the place to release what the late request holds, never while it still runs."""
    outcome: dict = {}
    finished = threading.Event()
    handover = threading.Lock()
    given_up = False

    def run():
        try:
            outcome["result"] = request()
        except BaseException as error:  # handed to the caller below
            outcome["error"] = error
        finally:
            with handover:
                finished.set()
                late = given_up
            if late and abandoned is not None:
                abandoned(outcome.get("result"))

    threading.Thread(target=run, name=f"{name} request", daemon=True).start()
    if not finished.wait(seconds):
        with handover:
            given_up = not finished.is_set()
        if given_up:
            raise CallTimeout(f"no complete reply within {seconds:.1f} s")
    if "error" in outcome:
        raise outcome.pop("error")
    return outcome["result"]


def within_sync_call(seconds: float, owner, call):
    """`call()`, a call of `owner`'s Playwright sync API, given up after `seconds` with CallTimeout."""
    plain = owner._sync  # every call of the sync API goes through it, on the dispatcher loop
    owner._sync = lambda awaitable: plain(asyncio.wait_for(awaitable, seconds))
    try:
        return call()
    except TimeoutError:  # asyncio's; Playwright's own TimeoutError is not one
        raise CallTimeout(f"no answer within {seconds:g} s") from None
    finally:
        del owner._sync
