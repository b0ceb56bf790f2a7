"""Pauses between attempts to reach a remote browser that could not be reached.

A server that is down is not asked again by every scenario: after a failed attempt the next
one waits 1 s, then 2, 4, ... up to 30 s, and the scenarios in between fail at once with the
last attempt's message. The first attempt that works ends the pauses.
"""

import time

FIRST_PAUSE_S = 1.0
LONGEST_PAUSE_S = 30.0


class ReconnectBackoff:
    def __init__(self, clock=time.monotonic):
        self._clock = clock
        self._pause = 0.0
        self._next_attempt = 0.0
        self._last_error: Exception | None = None

    def attempt(self, connect):
        """connect()'s result; its error, kept, once it failed and the pause is not over."""
        waited = self._next_attempt - self._clock()
        if self._last_error is not None and waited > 0:
            raise type(self._last_error)(f"{self._last_error}; next attempt in {waited:.1f} s")
        try:
            result = connect()
        except Exception as error:
            self._pause = min(LONGEST_PAUSE_S, self._pause * 2 or FIRST_PAUSE_S)
            self._next_attempt = self._clock() + self._pause
            self._last_error = error
            raise
        self._pause, self._last_error = 0.0, None
        return result
