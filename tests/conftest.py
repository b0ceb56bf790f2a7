from browser_fixtures import browser, chromium_executable, page  # noqa: F401 - shared fixtures
from log_fixtures import manager_records  # noqa: F401 - shared fixture
