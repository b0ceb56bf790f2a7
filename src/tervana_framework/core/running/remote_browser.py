"""Reaching a browser that runs elsewhere: a Playwright browser server (BROWSER_WS_ENDPOINT) or
any Chromium that speaks the DevTools protocol (BROWSER_CDP_URL).

Endpoints of browser farms often carry a token or a password; messages name them by
`display_address`, which keeps scheme, host, port and path only.
"""

from dataclasses import dataclass
from urllib.parse import urlsplit

from playwright.sync_api import Error as PlaywrightError

from ..shared.settings import Settings


class BrowserConnectionError(RuntimeError):
    """The remote browser could not be reached, or its connection was lost."""


@dataclass(frozen=True)
class RemoteBrowser:
    setting: str  # the variable that chose it, named in messages
    address: str

    @property
    def shown(self) -> str:
        return f"{display_address(self.address)} ({self.setting})"

    def connect(self, playwright, settings: Settings):
        # A browser server that never answers must not hang the run.
        timeout_ms = settings.browser_connect_timeout_s * 1000
        try:
            if self.setting == "BROWSER_WS_ENDPOINT":
                return playwright.chromium.connect(self.address, timeout=timeout_ms,
                                                   launch_options=_launch_options(settings))
            return playwright.chromium.connect_over_cdp(self.address, timeout=timeout_ms)
        except PlaywrightError as error:
            raise self.unreachable(error) from None

    def unreachable(self, error: BaseException) -> BrowserConnectionError:
        return BrowserConnectionError(f"Could not connect to the browser at {self.shown}: {self.clean(error)}")

    def lost(self) -> BrowserConnectionError:
        return BrowserConnectionError(f"The connection to the browser at {self.shown} was lost "
                                      "during the scenario; the next scenario connects again")

    def clean(self, error: BaseException) -> str:
        """The first line of a Playwright error, with the endpoint in its displayed form."""
        lines = str(error).replace(self.address, display_address(self.address)).strip().splitlines()
        return lines[0] if lines else type(error).__name__


def remote_browser(settings: Settings) -> RemoteBrowser | None:
    if settings.browser_ws_endpoint and settings.browser_cdp_url:
        raise BrowserConnectionError("Set BROWSER_WS_ENDPOINT or BROWSER_CDP_URL, not both")
    if settings.browser_ws_endpoint:
        return RemoteBrowser("BROWSER_WS_ENDPOINT", settings.browser_ws_endpoint)
    if settings.browser_cdp_url:
        return RemoteBrowser("BROWSER_CDP_URL", settings.browser_cdp_url)
    return None


def display_address(url: str) -> str:
    parts = urlsplit(url)
    host = parts.hostname or ""
    if ":" in host:
        host = f"[{host}]"
    try:
        port = f":{parts.port}" if parts.port else ""
    except ValueError:
        port = ""
    return f"{parts.scheme}://{host}{port}{parts.path}" if parts.scheme else "(unparsable address)"


def _launch_options(settings: Settings) -> dict:
    # What a server that launches a browser per connection starts; a server that does not allow
    # choosing the executable ignores it and uses its own.
    options = {"headless": settings.headless}
    if settings.browser_executable:
        options["executablePath"] = settings.browser_executable
    return options
