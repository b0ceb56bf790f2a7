"""The healing manager's log records, as tests read them."""
import logging

import pytest

LOGGER_NAME = "tervana_framework.core.selfmend"


@pytest.fixture
def manager_records(caplog):
    """The manager's log records so far, as (level name, message) pairs."""
    caplog.set_level(logging.DEBUG, logger=LOGGER_NAME)

    def records():
        ours = [r for r in caplog.records if r.name == LOGGER_NAME]
        # Every text is logged finished, never with %-arguments.
        assert all(not r.args for r in ours)
        return [(r.levelname, r.getMessage()) for r in ours]

    return records
