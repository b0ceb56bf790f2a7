"""Headless Chromium for tests: the system's browser (BROWSER_EXECUTABLE or chromium on PATH)."""

import os
import shutil

import pytest
from playwright.sync_api import sync_playwright


@pytest.fixture(scope="session")
def chromium_executable() -> str:
    path = os.getenv("BROWSER_EXECUTABLE") or shutil.which("chromium")
    assert path, "tests need Chromium: put 'chromium' on PATH or set BROWSER_EXECUTABLE"
    return path


@pytest.fixture(scope="session")
def browser(chromium_executable):
    with sync_playwright() as playwright:
        browser = playwright.chromium.launch(executable_path=chromium_executable, headless=True)
        yield browser
        browser.close()


@pytest.fixture
def page(browser):
    context = browser.new_context()
    page = context.new_page()
    yield page
    context.close()
