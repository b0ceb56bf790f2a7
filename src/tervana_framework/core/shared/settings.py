"""The framework's settings: read and checked once, at the start of the run.

Where a value comes from, the first that has it winning: behave's `-D NAME=value` (put into
the environment by `apply_user_data`), the process environment, the project's `.env` (which the
hooks load without overriding). Every value the run cannot use is named in one SettingsError with what is allowed;
a usable value that may not mean what its writer thought (HEADLESS=yes) gives a warning that says
how it was read. Relative folders are taken from the working directory, the project folder.

A setting is one declaration in `Settings` plus its row in the README's settings table:

    retry_pause_ms: int = setting("RETRY_PAUSE_MS", 500, Whole(1, 60000, "milliseconds"))

The variables that other parts read themselves (the healing manager when it is built, the
hooks before each scenario) are checked here too, in `READ_ELSEWHERE`, so a bad value stops the
run with the same clear message before anything reads it; the manager's defaults come from its
own table (`selfmend.ENVIRONMENT_DEFAULTS`), not from a copy.

The AI provider's variables are read here as well, when a provider is made (the manager makes
it when it first needs one): `ai_provider_name`, `ai_call_settings` and `service_text`, which
the adapters under core/providers/ call for their keys, models and addresses. A bad value there
turns self-healing off with one warning instead of stopping the run.
"""

import difflib
import logging
import math
import os
import re
from dataclasses import dataclass, field, fields
from pathlib import Path
from typing import Any
from urllib.parse import urlsplit

from ..selfmend import ENVIRONMENT_DEFAULTS


class SettingsError(ValueError):
    """Settings the run cannot start with; names each variable, its value and what is allowed."""


class Kind:
    """How a setting's text becomes its value. `read` raises ValueError for a text outside
    `allowed`, and returns the value with a note on how it was read, or "" when that is plain."""

    allowed = ""

    def read(self, text: str) -> tuple[Any, str]:
        raise NotImplementedError

    def shown(self, text: str) -> str:
        """The text as messages show it."""
        return repr(text)


class Text(Kind):
    allowed = "any text"

    def read(self, text):
        return text, ""


class Location(Kind):
    """A file or folder; a relative one is taken from the working directory when it is used."""

    allowed = "a path"

    def read(self, text):
        return Path(text), ""


class StoreLocation(Location):
    """A SQLite file, or a PostgreSQL URL kept as text (a path would fold its "//")."""

    allowed = "a path or a postgresql:// URL"

    def read(self, text):
        if is_postgres_url(text):
            return text, ""
        if re.match(r"[A-Za-z][A-Za-z0-9+.-]*://", text):  # another database: no folders made of it
            raise ValueError(text)
        return super().read(text)

    def shown(self, text):
        return repr(_without_secrets(text))


@dataclass(frozen=True)
class Whole(Kind):
    """A whole number as int() reads it, from `low` to `high` (no upper end when None)."""

    low: int
    high: int | None = None
    unit: str = ""

    @property
    def allowed(self):
        number = f"a whole number of {self.unit}" if self.unit else "a whole number"
        return f"{number} from {self.low} to {self.high}" if self.high is not None \
            else f"{number} of at least {self.low}"

    def read(self, text):
        return _within(int(text), self.low, self.high), ""


@dataclass(frozen=True)
class Real(Kind):
    """A number as float() reads it, from `low` to `high`."""

    low: float
    high: float
    unit: str = ""

    @property
    def allowed(self):
        number = f"a number of {self.unit}" if self.unit else "a number"
        return f"{number} from {self.low:g} to {self.high:g}"

    def read(self, text):
        return _within(float(text), self.low, self.high), ""


@dataclass(frozen=True)
class Choice(Kind):
    """One of `names`, in any letter case; the value is the name as written here."""

    names: tuple[str, ...]

    @property
    def allowed(self):
        return "one of " + ", ".join(self.names)

    def read(self, text):
        for name in self.names:
            if name.upper() == text.upper():
                return name, ""
        raise ValueError(text)


@dataclass(frozen=True)
class Url(Kind):
    """An absolute URL; with `schemes`, one of those schemes and a host."""

    schemes: tuple[str, ...] = ()
    example: str = "http://localhost:8000"

    @property
    def allowed(self):
        if not self.schemes:
            return f"an absolute URL such as {self.example}"
        *others, last = [f"{scheme}://" for scheme in self.schemes]
        return f"a {', '.join(others)} or {last} URL such as {self.example}" if others \
            else f"a {last} URL such as {self.example}"

    def read(self, text):
        if not re.fullmatch(r"[A-Za-z][A-Za-z0-9+.-]*://\S+", text):
            raise ValueError(text)
        parts = urlsplit(text)  # ValueError for an unclosed [ or a port outside 0-65535
        parts.port  # noqa: B018
        if parts.scheme.lower() in ("http", "https", "ws", "wss") and not parts.hostname:
            raise ValueError(text)
        if self.schemes and (text.split("://", 1)[0].lower() not in self.schemes
                             or not re.match(r"[^/?#]*[^/?#@:]", text.split("://", 1)[1])):
            raise ValueError(text)
        return text, ""

    def shown(self, text):
        return repr(_without_secrets(text) if self.schemes else text)


POSTGRES_SCHEMES = ("postgresql", "postgres")


def is_postgres_url(location) -> bool:
    """Whether a store location names a PostgreSQL server: a postgresql:// or postgres:// URL
    in any letter case; anything else is a SQLite file."""
    scheme, separator, _ = str(location).strip().partition("://")
    return bool(separator) and scheme.lower() in POSTGRES_SCHEMES


def _without_secrets(address: str) -> str:
    # Browser farms and databases put tokens and passwords in the user, password, query or
    # fragment of their addresses.
    return re.sub(r"^([A-Za-z][A-Za-z0-9+.-]*://)?[^/?#]*@", r"\1…", re.sub(r"[?#].*", "…", address))


_BROWSER_ENDPOINT = Url(("ws", "wss", "http", "https"), "http://127.0.0.1:9222")


_LOOSE = {"1": True, "yes": True, "on": True, "enabled": True,
          "0": False, "no": False, "off": False, "disabled": False}


class Flag(Kind):
    """The framework's own switches: true or false in any letter case; 1, yes, on, enabled and
    their opposites are understood, with a warning."""

    allowed = "true or false"

    def read(self, text):
        word = text.lower()
        if word in ("true", "false"):
            return word == "true", ""
        if word in _LOOSE:
            return _LOOSE[word], f"read as {str(_LOOSE[word]).lower()}; write true or false"
        raise ValueError(text)


@dataclass(frozen=True)
class TrueOnly(Kind):
    """A switch read as its reader does: on only for the word true in any letter case, exactly."""

    default: bool = False
    allowed = "true or false"

    def read(self, text):
        if text.lower() in ("true", "false"):
            return text.lower() == "true", ""
        if text == "" and not self.default:
            return False, ""  # an empty entry for a switch that is off anyway
        return False, "read as false; only the word true turns it on"


def _within(number, low, high):
    if not (low <= number and (high is None or number <= high)):  # also refuses nan
        raise ValueError(number)
    return number


_DEFAULT = object()


def setting(variable: str, default, kind: Kind, when_empty=_DEFAULT):
    """A Settings field read from `variable`; an unset or empty variable gives `default`, or
    `when_empty` for a variable that is set to an empty value when one is given."""
    return field(default=default, metadata={"variable": variable, "kind": kind, "when_empty": when_empty})


@dataclass(frozen=True)
class Settings:
    base_url: str = setting("BASE_URL", "", Url())
    headless: bool = setting("HEADLESS", True, Flag())
    browser_executable: str = setting("BROWSER_EXECUTABLE", "", Text())
    browser_ws_endpoint: str = setting("BROWSER_WS_ENDPOINT", "", _BROWSER_ENDPOINT)
    browser_cdp_url: str = setting("BROWSER_CDP_URL", "", _BROWSER_ENDPOINT)
    browser_connect_timeout_s: float = setting("BROWSER_CONNECT_TIMEOUT_S", 30.0, Real(0.1, 3600, "seconds"))
    selector_timeout_ms: int = setting("SELECTOR_TIMEOUT_MS", 3000, Whole(1, 3_600_000, "milliseconds"))
    action_timeout_ms: int = setting("ACTION_TIMEOUT_MS", 10000, Whole(1, 3_600_000, "milliseconds"))
    page_objects_dir: Path = setting("PAGE_OBJECTS_DIR", Path("pages"), Location())
    report_dir: Path = setting("REPORT_DIR", Path("reports"), Location())
    log_level: str = setting("LOG_LEVEL", "INFO", Choice(tuple(logging.getLevelNamesMapping())))
    fail_on_heal: bool = setting("SELF_HEALING_FAIL_ON_HEAL", False, Flag())
    healed_element_screenshots: bool = setting("HEALED_ELEMENT_SCREENSHOTS", True, Flag())
    screenshot_on_failure: bool = setting("SCREENSHOT_ON_FAILURE", False, Flag())
    trace_on_failure: bool = setting("TRACE_ON_FAILURE", False, Flag())
    page_first: bool = setting("SELF_HEALING_PAGE_FIRST", False, Flag())
    healing_store: Path | str | None = setting("SELF_HEALING_STORE", Path(".tervana/healing.sqlite"), StoreLocation(),
                                         when_empty=None)  # empty: no element memory
    healing_store_max_age_days: int | None = setting("SELF_HEALING_STORE_MAX_AGE_DAYS", None,
                                                     Whole(1, 36500, "days"))  # unset: kept for ever

    @classmethod
    def from_env(cls, notes: list[str] | None = None) -> "Settings":
        """This run's settings. Raises SettingsError naming every unusable value, the
        variables of READ_ELSEWHERE included; appends the warnings to `notes`."""
        problems, notes = [], [] if notes is None else notes
        values = {}
        for item in fields(cls):
            variable = item.metadata["variable"]
            text = os.environ.get(variable, "").strip()
            if text:
                values[item.name] = _read(variable, text, item.metadata["kind"], problems, notes)
            elif variable in os.environ and item.metadata["when_empty"] is not _DEFAULT:
                values[item.name] = item.metadata["when_empty"]
        for variable, kind in READ_ELSEWHERE:
            _read(variable, os.environ.get(variable, _READER_DEFAULTS[variable]), kind, problems, notes)
        notes.extend(_unknown_healing_variables())
        if problems:
            raise SettingsError("; ".join(problems))
        return cls(**values)


# Read by their owners exactly as they always have: by the healing manager when it is built
# (int() and float() on the text, "true" in any case for a switch), and GEOLOCATION_ENABLED by
# the hooks before each scenario. Variable, what is allowed here.
READ_ELSEWHERE = (
    ("SELF_HEALING_ENABLED", TrueOnly()),
    ("SELF_HEALING_MODEL", Text()),
    ("SELF_HEALING_AUTO_UPDATE_POM", TrueOnly()),
    ("SELF_HEALING_MAX_RETRIES", Whole(0, 10)),
    ("SELF_HEALING_LOG_SUGGESTIONS", TrueOnly(default=True)),
    ("SELF_HEALING_MAX_HTML_LENGTH", Whole(1, unit="characters")),
    ("SELF_HEALING_CONFIDENCE_THRESHOLD", Real(0, 1)),
    ("GEOLOCATION_ENABLED", TrueOnly()),
)
# The default text each reader uses for an unset variable: the manager's from its own table.
_READER_DEFAULTS = {**ENVIRONMENT_DEFAULTS, "GEOLOCATION_ENABLED": "false"}


def _read(variable: str, text: str, kind: Kind, problems: list[str], notes: list[str]):
    try:
        value, note = kind.read(text)
    except ValueError:
        problems.append(f"{variable} is {kind.shown(text)} but must be {kind.allowed}")
        return None
    if note:
        notes.append(f"{variable} is {text!r}: {note}")
    return value


def _unknown_healing_variables() -> list[str]:
    # The prefix is the healing manager's own, so a name it does not know is a typo.
    prefix = "SELF_HEALING_"
    known = [name.removeprefix(prefix) for name in variables() if name.startswith(prefix)]
    notes = []
    for name in sorted(os.environ):
        rest = name.removeprefix(prefix)
        if name.startswith(prefix) and rest not in known:
            guess = difflib.get_close_matches(rest, known, n=1)
            notes.append(f"{name} is not a setting and is ignored"
                         + (f"; did you mean {prefix}{guess[0]}?" if guess else ""))
    return notes


def variables() -> list[str]:
    """Every variable read or checked here (the AI services' own keys, models and addresses
    are theirs, read through `service_text`)."""
    return [item.metadata["variable"] for item in fields(Settings)] + [name for name, _ in READ_ELSEWHERE] \
        + list(AI_VARIABLES)


def is_set(variable: str) -> bool:
    """Whether the run gives `variable` a value rather than leaving it to its default."""
    return bool(os.environ.get(variable, "").strip())


def page_first_healing() -> bool:
    """Whether the element locator scores the live page itself before asking the AI provider:
    always with the local provider (it reads the same page, only cut), with a service only when
    SELF_HEALING_PAGE_FIRST asks for it. Read when a locator is made, as the manager reads its own."""
    text = os.environ.get("SELF_HEALING_PAGE_FIRST", "").strip()
    try:
        wanted = Flag().read(text)[0] if text else False
    except ValueError:  # from_env names the bad value at the start of the run
        wanted = False
    return ai_provider_name() == "local" or wanted


AI_VARIABLES = ("AI_PROVIDER", "AI_TIMEOUT_S", "AI_MAX_RETRIES")
DEFAULT_AI_PROVIDER = "gemini"
DEFAULT_AI_TIMEOUT_S = 30.0
DEFAULT_AI_MAX_RETRIES = 2


@dataclass(frozen=True)
class CallSettings:
    """How long one healing may wait for a service, and how often a failed request is repeated."""

    timeout_s: float = DEFAULT_AI_TIMEOUT_S
    max_retries: int = DEFAULT_AI_MAX_RETRIES


def ai_provider_name() -> str:
    """AI_PROVIDER in lower case, gemini when unset or empty; core.ai_provider knows the names."""
    return os.getenv("AI_PROVIDER", DEFAULT_AI_PROVIDER).strip().lower() or DEFAULT_AI_PROVIDER


def ai_call_settings() -> CallSettings:
    """AI_TIMEOUT_S (seconds, > 0) and AI_MAX_RETRIES (whole number, >= 0); ValueError naming
    the variable at fault."""
    return CallSettings(
        timeout_s=_service_number("AI_TIMEOUT_S", DEFAULT_AI_TIMEOUT_S, float,
                                  lambda v: math.isfinite(v) and v > 0, "a number of seconds greater than 0"),
        max_retries=_service_number("AI_MAX_RETRIES", DEFAULT_AI_MAX_RETRIES, int, lambda v: v >= 0,
                                    "a whole number, 0 or more"))


def service_text(variable: str) -> str:
    """An AI service's own variable (key, model, address, API version), stripped; "" when unset."""
    return os.getenv(variable, "").strip()


def _service_number(name: str, default, convert, valid, expected: str):
    text = service_text(name)
    if not text:
        return default
    try:
        value = convert(text)
    except ValueError:
        value = None
    if value is None or not valid(value):
        raise ValueError(f"{name} must be {expected}, not '{text}'")
    return value


_VARIABLE_NAME = re.compile(r"[A-Z][A-Z0-9_]*")


def apply_user_data(user_data, notes: list[str]) -> None:
    """behave's `-D NAME=value` for an upper-case NAME becomes that environment variable for this
    run, ahead of the process environment and .env, so every reader sees it (the healing manager
    and the AI providers read the environment themselves). A known name in another letter case is
    ignored with a warning."""
    known = set(variables())
    for name, value in dict(user_data or {}).items():
        if _VARIABLE_NAME.fullmatch(name):
            os.environ[name] = str(value)
        elif name.upper() in known:
            notes.append(f"-D {name} is ignored: settings are written in upper case ({name.upper()})")


def load_env_file(path: Path = Path(".env")) -> None:
    """The project's `.env` into the environment without overriding it, as the run hooks load
    it, for the commands that read settings outside a run. A file that cannot be read is a
    SettingsError naming it; without python-dotenv nothing is loaded, as in a run."""
    try:
        from dotenv import load_dotenv
    except ImportError:
        return
    if not path.is_file():
        return
    try:
        load_dotenv(path, override=False)
    except UnicodeDecodeError as error:
        raise SettingsError(f"{path.resolve()} must be UTF-8 text ({error.reason} at byte {error.start})") from None
    except OSError as error:
        raise SettingsError(f"{path.resolve()} cannot be read ({error.strerror or error})") from None
