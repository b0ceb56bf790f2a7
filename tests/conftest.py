from browser_fixtures import browser, chromium_executable, page  # noqa: F401 - shared fixtures
