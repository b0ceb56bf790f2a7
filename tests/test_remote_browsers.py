"""Remote browsers: a real Playwright browser server (`playwright run-server`) and a real headless
Chromium with a DevTools port, both on loopback, driven through behave runs of the demo."""

import json
import os
import re
import socket
import subprocess
import sys
import time
import urllib.request
from pathlib import Path

import pytest

from behave_runs import LOCATOR_STEPS, run_behave, write_project
from tervana_framework.core.remote_browser import BrowserConnectionError, display_address, remote_browser
from tervana_framework.core.settings import Settings

DEMO = Path(__file__).resolve().parent.parent / "examples" / "demo"


class Server:
    """A process started for the tests, and the address it prints once it listens. Its output
    goes to a file, so a chatty process never blocks on a full pipe."""

    def __init__(self, command, pattern, log: Path):
        self._log = log.open("w")
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=self._log,
                                        stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and self.process.poll() is None:
            found = re.search(pattern, log.read_text(errors="replace"))
            if found:
                self.address = found.group(1)
                return
            time.sleep(0.05)
        self.stop()
        raise AssertionError(f"{command[0]} did not listen: {log.read_text(errors='replace')}")

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)
        self._log.close()


@pytest.fixture(scope="module")
def browser_server(tmp_path_factory):
    # --unsafe lets the client name the executable to launch: Debian's Chromium, never a download.
    server = Server([sys.executable, "-m", "playwright", "run-server", "--host", "127.0.0.1",
                     "--port", "0", "--unsafe"], r"Listening on (ws://\S+)",
                    tmp_path_factory.mktemp("server") / "output.log")
    yield server
    server.stop()


@pytest.fixture(scope="module")
def devtools_chromium(chromium_executable, tmp_path_factory):
    command = [chromium_executable, "--headless", "--remote-debugging-address=127.0.0.1",
               "--remote-debugging-port=0", f"--user-data-dir={tmp_path_factory.mktemp('profile')}",
               "about:blank"]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")  # Chromium refuses to run as root with its sandbox
    server = Server(command, r"DevTools listening on ws://(127\.0\.0\.1:\d+)/",
                    tmp_path_factory.mktemp("chromium") / "output.log")
    server.address = f"http://{server.address}"
    yield server
    server.stop()


def remote_settings(mode, browser_server, devtools_chromium, chromium_executable):
    if mode == "BROWSER_WS_ENDPOINT":
        return {mode: browser_server.address, "BROWSER_EXECUTABLE": chromium_executable}
    # Without a Chromium of its own the run could not launch one locally even if it tried.
    return {mode: devtools_chromium.address, "BROWSER_EXECUTABLE": "", "PATH": str(Path(sys.executable).parent)}


@pytest.mark.parametrize("mode", ["BROWSER_WS_ENDPOINT", "BROWSER_CDP_URL"])
def test_demo_runs_on_a_remote_browser(mode, browser_server, devtools_chromium, chromium_executable, tmp_path):
    # A remote browser answers later than a local one, the more so on a busy machine.
    env = {"REPORT_DIR": str(tmp_path), "SELECTOR_TIMEOUT_MS": "4000",
           **remote_settings(mode, browser_server, devtools_chromium, chromium_executable)}
    result = run_behave(DEMO, env)
    assert result.returncode == 0, result.output
    assert "3 scenarios passed, 0 failed" in result.output
    report = json.loads((tmp_path / "healing_report.json").read_text(encoding="utf-8"))
    assert [entry["suggested_selector"] for entry in report["healings"] if entry["success"]] == ["#login-submit"]
    if mode == "BROWSER_CDP_URL":
        # The remote Chromium outlives the run, left with only the page it started with.
        with urllib.request.urlopen(f"{devtools_chromium.address}/json/list", timeout=10) as answer:
            pages = [target["url"] for target in json.load(answer) if target["type"] == "page"]
        assert pages == ["about:blank"]
        assert devtools_chromium.process.poll() is None


LOST_STEPS = LOCATOR_STEPS + """
import os, signal, time
from pathlib import Path


def chromium_processes_under(pid):
    parents = {}
    for entry in Path("/proc").iterdir():
        try:
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
            parents[int(entry.name)] = int(fields[1])
        except (ValueError, OSError, IndexError):
            continue
    found, frontier = [], {pid}
    while frontier:
        frontier = {child for child, parent in parents.items() if parent in frontier}
        found += [child for child in frontier if "chrom" in _command(child)]
    return found


def _command(pid):
    try:
        return Path(f"/proc/{pid}/cmdline").read_bytes().decode(errors="replace")
    except OSError:
        return ""


@step("el navegador corre en el servidor y no aquí")
def runs_remotely(context):
    assert chromium_processes_under(int(os.environ["SERVER_PID"]))
    assert not chromium_processes_under(os.getpid())


@step("se cae el navegador del servidor")
def kill_remote_browser(context):
    browsers = [pid for pid in chromium_processes_under(int(os.environ["SERVER_PID"]))
                if "--type=" not in _command(pid)]
    for pid in browsers:
        os.kill(pid, signal.SIGKILL)
    deadline = time.monotonic() + 20
    while context.browser_session.browser.is_connected() and time.monotonic() < deadline:
        try:
            context.page.title()
        except Exception:
            pass
        time.sleep(0.05)
"""

LOST_FEATURE = """# language: es
Característica: Conexión perdida
  Escenario: Se pierde la conexión
    Dado abro "home"
    Y el navegador corre en el servidor y no aquí
    Cuando se cae el navegador del servidor

  Escenario: El siguiente vuelve a conectar
    Dado abro "home"
    Entonces hago click en "ok_button"
"""


def test_a_lost_connection_fails_its_scenario_and_the_next_reconnects(browser_server, chromium_executable,
                                                                      tmp_path):
    write_project(tmp_path, {
        "site/home.html": "<title>Inicio</title><button id='ok'>OK</button>",
        "project/pages/home.yaml": "page: home\nurl: /home.html\nelements:\n  ok_button: '#ok'\n",
        "project/features/environment.py": "from tervana_framework.stephook import *  # noqa: F401,F403\n",
        "project/features/steps/steps.py": LOST_STEPS,
        "project/features/lost.feature": LOST_FEATURE,
    })
    result = run_behave(tmp_path / "project", {
        "BROWSER_WS_ENDPOINT": browser_server.address, "BROWSER_EXECUTABLE": chromium_executable,
        "SERVER_PID": str(browser_server.process.pid), "BASE_URL": (tmp_path / "site").as_uri(),
        "REPORT_DIR": str(tmp_path / "reports")})
    assert result.returncode != 0
    assert (f"The connection to the browser at {browser_server.address} (BROWSER_WS_ENDPOINT) was lost "
            "during the scenario; the next scenario connects again") in result.output, result.output
    assert "1 scenario passed, 0 failed, 1 hook_error" in result.output, result.output


def closed_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


@pytest.mark.parametrize("setting, address, shown", [
    ("BROWSER_WS_ENDPOINT", "ws://127.0.0.1:{port}/farm?token=s3cr3t", "ws://127.0.0.1:{port}/farm"),
    ("BROWSER_CDP_URL", "http://qa:s3cr3t@127.0.0.1:{port}", "http://127.0.0.1:{port}"),
])
def test_an_unreachable_browser_stops_the_scenario_without_showing_secrets(setting, address, shown, tmp_path):
    port = closed_port()
    write_project(tmp_path, {
        "project/features/environment.py": "from tervana_framework.stephook import *  # noqa: F401,F403\n",
        "project/features/steps/steps.py": LOCATOR_STEPS,
        "project/features/a.feature": "Feature: F\n  Scenario: S\n    Given abro \"home\"\n",
    })
    result = run_behave(tmp_path / "project", {setting: address.format(port=port),
                                               "REPORT_DIR": str(tmp_path / "reports")})
    assert result.returncode != 0
    assert f"Could not connect to the browser at {shown.format(port=port)} ({setting})" in result.output, \
        result.output
    assert "s3cr3t" not in result.output


@pytest.mark.parametrize("address, shown", [
    ("ws://user:pw@farm.example:4444/session?token=x#y", "ws://farm.example:4444/session"),
    ("http://[::1]:9222", "http://[::1]:9222"),
    ("no address at all", "(unparsable address)"),
])
def test_addresses_are_shown_without_credentials(address, shown):
    assert display_address(address) == shown


def test_only_one_remote_browser_setting_at_a_time():
    with pytest.raises(BrowserConnectionError, match="not both"):
        remote_browser(Settings(browser_ws_endpoint="ws://a", browser_cdp_url="http://b"))
