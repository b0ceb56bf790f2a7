"""The page part of a memory key: where on the site a page is, not which server showed it.

    SiteAddresses(base_url, page_urls)("login.username", "http://127.0.0.1:5123/app/login?next=/")
        -> "/login" with BASE_URL http://localhost:8000/app, the login page's url being relative

A page whose page object has a relative url (or none) is a page of the site under test, so its
address is kept without scheme, host and port, and relative to BASE_URL's path when it lies
under it: the same page on a staging server, a preview deployment or a random test port is the
same page. A page object with an absolute url names a host of its own (a sign-in service, a
partner's site), which its addresses keep. The query string never counts; the fragment does
(a single-page application routes with it).
"""

from collections.abc import Mapping
from functools import lru_cache
from urllib.parse import urlsplit, urlunsplit


def page_address(url: str) -> str:
    """The page's address without its query string."""
    parts = urlsplit(url)
    return urlunsplit(parts._replace(query=""))


@lru_cache(maxsize=1024)  # asked at every locate, for the few addresses a run visits
def site_address(url: str, base_url: str = "") -> str:
    """The address of a site page relative to the site: its path (and fragment), under
    `base_url`'s path when it lies there; an address without a host is made relative to
    `base_url` only when it starts with it."""
    address = page_address(url)
    parts = urlsplit(address)
    if not parts.netloc:  # file:, about:, data: ... : no host to drop
        base = page_address(base_url).rstrip("/")
        if base and address.startswith(base + "/"):
            return address[len(base):]
        return address
    rest = urlunsplit(("", "", parts.path or "/", "", parts.fragment))
    base_path = urlsplit(base_url).path.rstrip("/") if base_url else ""
    if base_path and (rest == base_path or rest.startswith((base_path + "/", base_path + "#"))):
        rest = rest[len(base_path):]
    return rest if rest.startswith("/") else "/" + rest


def is_absolute(url: str) -> bool:
    return "://" in url


class SiteAddresses:
    """Gives each element's page its memory address, by the element's page object."""

    def __init__(self, base_url: str = "", page_urls: Mapping[str, str] | None = None):
        self.base_url = base_url or ""
        self.page_urls = dict(page_urls or {})

    @classmethod
    def of(cls, base_url: str, page_objects) -> "SiteAddresses":
        return cls(base_url, {name: getattr(page, "url", "") for name, page in getattr(page_objects, "pages", {}).items()})

    def __call__(self, element: str, url: str) -> str:
        page_name = element.rpartition(".")[0]
        if is_absolute(self.page_urls.get(page_name, "")):
            return page_address(url)
        return site_address(url, self.base_url)
