from hypothesis import settings

from browser_fixtures import browser, chromium_executable, page  # noqa: F401 - shared fixtures
from log_fixtures import manager_records  # noqa: F401 - shared fixture

# No time limit per example: the suite runs in parallel on shared machines,
# and speed is the benchmarks' business.
settings.register_profile("suite", deadline=None)
settings.load_profile("suite")
