"""Remote browsers: a real Playwright browser server (`playwright run-server`) and a real headless
Chromium with a DevTools port, both on loopback, driven through behave runs of the demo."""

import json
import os
import sys
import urllib.request
from pathlib import Path

import pytest

from behave_runs import LOCATOR_STEPS, PACKAGE_PYTHONPATH, run_behave, write_project
from remote_servers import (RestartableServer, Server, devtools_chromium_command, free_port,
                            run_server_command)
from server_control import group_members
from tervana_framework.core.running.reconnect_backoff import ReconnectBackoff
from tervana_framework.core.running.remote_browser import BrowserConnectionError, display_address, remote_browser
from tervana_framework.core.shared.settings import Settings

DEMO = Path(__file__).resolve().parent.parent / "examples" / "demo"


@pytest.fixture(scope="module")
def browser_server(tmp_path_factory):
    server = Server(run_server_command(0), r"Listening on (ws://\S+)",
                    tmp_path_factory.mktemp("server") / "output.log")
    yield server
    server.stop()


@pytest.fixture(scope="module")
def devtools_chromium(chromium_executable, tmp_path_factory):
    command = devtools_chromium_command(chromium_executable, 0, tmp_path_factory.mktemp("profile"))
    server = Server(command, r"DevTools listening on ws://(127\.0\.0\.1:\d+)/",
                    tmp_path_factory.mktemp("chromium") / "output.log")
    server.address = f"http://{server.address}"
    yield server
    server.stop()


@pytest.mark.parametrize("kind", ["run-server", "devtools"])
def test_a_stopped_server_leaves_no_process_behind(kind, chromium_executable, tmp_path):
    if kind == "run-server":
        server = Server(run_server_command(0), r"Listening on (ws://\S+)", tmp_path / "output.log")
    else:
        server = Server(devtools_chromium_command(chromium_executable, 0, tmp_path / "profile"),
                        r"DevTools listening on (ws://\S+)", tmp_path / "output.log")
    group = server.process.pid
    assert len(group_members(group)) > 1  # the server's own children: Node, or Chromium's helpers
    server.stop()
    assert group_members(group) == []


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


@pytest.mark.parametrize("setting, address, shown", [
    ("BROWSER_WS_ENDPOINT", "ws://127.0.0.1:{port}/farm?token=s3cr3t", "ws://127.0.0.1:{port}/farm"),
    ("BROWSER_CDP_URL", "http://qa:s3cr3t@127.0.0.1:{port}", "http://127.0.0.1:{port}"),
])
def test_an_unreachable_browser_stops_the_scenario_without_showing_secrets(setting, address, shown, tmp_path):
    port = free_port()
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


SERVER_STEPS = LOCATOR_STEPS + """
import time
import server_control

PAUSE_AFTER_FAILED_CONNECT_S = 1.2  # the first pause of reconnect_backoff, and a little more


@step("el servidor se cae")
def server_dies(context):
    server_control.kill()


@step("el servidor vuelve")
def server_comes_back(context):
    context.config.server_process = server_control.start()  # kept: the run waits for it at its end
    time.sleep(PAUSE_AFTER_FAILED_CONNECT_S)


@step("el servidor se congela")
def server_freezes(context):
    server_control.freeze()


@step("el servidor despierta")
def server_thaws(context):
    server_control.thaw()
    time.sleep(PAUSE_AFTER_FAILED_CONNECT_S)
"""

SERVER_FEATURE = """# language: es
Característica: Un servidor que se cae, vuelve, se congela y despierta
  Escenario: Se cae durante el escenario
    Dado abro "home"
    Cuando el servidor se cae
    Entonces hago click en "ok_button"

  Escenario: Caído
    Dado abro "home"

  @no_browser
  Escenario: Vuelve
    Dado el servidor vuelve

  Escenario: Otra vez en marcha
    Dado abro "home"
    Entonces hago click en "ok_button"

  @no_browser
  Escenario: Se congela
    Dado el servidor se congela

  Escenario: Congelado
    Dado abro "home"

  @no_browser
  Escenario: Despierta
    Dado el servidor despierta

  Escenario: En marcha tras despertar
    Dado abro "home"
    Entonces hago click en "ok_button"
"""


@pytest.fixture(params=["BROWSER_WS_ENDPOINT", "BROWSER_CDP_URL"])
def restartable_server(request, chromium_executable, tmp_path):
    port = free_port()
    if request.param == "BROWSER_WS_ENDPOINT":
        command, address = run_server_command(port), f"ws://127.0.0.1:{port}/"
    else:
        command = devtools_chromium_command(chromium_executable, port, tmp_path / "profile")
        address = f"http://127.0.0.1:{port}"
    server = RestartableServer(command, port, tmp_path)
    server.setting, server.address = request.param, address
    yield server
    server.stop()


def test_a_server_that_dies_or_freezes_fails_its_scenarios_clearly_and_is_reached_again(
        restartable_server, chromium_executable, tmp_path):
    server = restartable_server
    write_project(tmp_path, {
        "site/home.html": "<title>Inicio</title><button id='ok'>OK</button>",
        "project/pages/home.yaml": "page: home\nurl: /home.html\nelements:\n  ok_button: '#ok'\n",
        "project/features/environment.py": "from tervana_framework.stephook import *  # noqa: F401,F403\n",
        "project/features/steps/steps.py": SERVER_STEPS,
        "project/features/server.feature": SERVER_FEATURE,
    })
    result = run_behave(tmp_path / "project", {
        **server.env, server.setting: server.address, "BROWSER_EXECUTABLE": chromium_executable,
        "BROWSER_CONNECT_TIMEOUT_S": "2", "ACTION_TIMEOUT_MS": "3000", "SELECTOR_TIMEOUT_MS": "1000",
        "BASE_URL": (tmp_path / "site").as_uri(), "REPORT_DIR": str(tmp_path / "reports"),
        "PYTHONPATH": os.pathsep.join(filter(None, [PACKAGE_PYTHONPATH, str(Path(__file__).parent)]))}, timeout=150)
    shown = f"{server.address} ({server.setting})"
    lost = f"The connection to the browser at {shown} was lost during the scenario; the next scenario connects again"
    assert result.output.count(lost) == 1, result.output
    # Refused while it is down, no answer while it is frozen: each fails its scenario in before_scenario.
    assert result.output.count(f"Could not connect to the browser at {shown}") == 2, result.output
    assert "HOOK-ERROR in before_scenario: TargetClosedError" not in result.output
    assert "5 scenarios passed, 0 failed, 3 hook_error" in result.output, result.output


def test_reconnects_pause_longer_after_each_failure_and_not_after_a_success():
    clock = [0.0]
    backoff = ReconnectBackoff(clock=lambda: clock[0])
    attempts = []

    def refused():
        attempts.append(clock[0])
        raise BrowserConnectionError("Could not connect to the browser at x")

    for moment in (0.0, 0.5, 1.0, 2.5, 3.0, 7.0):
        clock[0] = moment
        with pytest.raises(BrowserConnectionError) as failure:
            backoff.attempt(refused)
        if moment in (0.5, 2.5):  # within the pause: failed at once, with the last attempt's message
            assert str(failure.value).startswith("Could not connect to the browser at x; next attempt in")
    assert attempts == [0.0, 1.0, 3.0, 7.0]  # pauses of 1, 2, 4 s
    clock[0] = 15.0
    assert backoff.attempt(lambda: "browser") == "browser"
    clock[0] = 15.1
    with pytest.raises(BrowserConnectionError):
        backoff.attempt(refused)
    assert attempts[-1] == 15.1  # a success ends the pauses
