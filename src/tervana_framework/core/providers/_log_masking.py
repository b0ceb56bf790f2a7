"""Secrets masked in every log record of the process, the client libraries' own included.

A client library may log a request's URL or options at DEBUG, with a password from its base
URL. Filters on loggers miss their children and a user's handlers come later, so the mask sits
in the record factory: a record that would show a known secret gets the masked message instead.
Only records that pass their logger's level are made, so other records cost nothing.
"""

import logging
import threading

from ..shared.masking import masked_text

_secrets: set[str] = set()
_lock = threading.Lock()
_installed = False


def mask_in_logs(*secrets: str) -> None:
    """From now on no log record shows any of `secrets`."""
    global _installed
    with _lock:
        _secrets.update(secret for secret in secrets if secret)
        if not _installed:
            _installed = True
            logging.setLogRecordFactory(_masking(logging.getLogRecordFactory()))


def masked(text: str) -> str:
    """`text` without any secret known to the process."""
    return masked_text(text, _secrets)


def _masking(make):
    def make_record(*args, **kwargs):
        record = make(*args, **kwargs)
        if _secrets:
            try:
                message = record.getMessage()
            except Exception:  # a record whose arguments do not fit its format: left as it is
                return record
            shown = masked(message)
            if shown != message:
                record.msg, record.args = shown, None
        return record
    return make_record
