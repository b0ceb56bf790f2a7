"""A deadline for one call of Playwright's sync API.

Some requests carry no time-out of their own (a new browser context, a new page, closing a
browser): against a remote server that stopped answering, without being gone (a frozen
process, a dead network path that keeps its TCP session), they wait forever. The sync API
runs each call as a task on its own event loop, through the object's `_sync`; wrapping that
one awaitable in asyncio.wait_for bounds the call without touching the connection, which
stays usable if the answer comes after all.
"""

import asyncio


class CallTimeout(TimeoutError):
    """A Playwright call got no answer before its deadline."""


def within(seconds: float, owner, call):
    """`call()`, a call of `owner`'s sync API, given up after `seconds` with CallTimeout."""
    plain = owner._sync  # every call of the sync API goes through it, on the dispatcher loop
    owner._sync = lambda awaitable: plain(asyncio.wait_for(awaitable, seconds))
    try:
        return call()
    except TimeoutError:  # asyncio's; Playwright's own TimeoutError is not one
        raise CallTimeout(f"no answer within {seconds:g} s") from None
    finally:
        del owner._sync
