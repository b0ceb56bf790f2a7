"""Browser servers for the tests: `playwright run-server` and a Chromium with a DevTools port,
each in a process group of its own, so that stopping one ends its children too (the server's
Node process, the browsers it launched, Chromium's helpers)."""

import json
import os
import re
import socket
import subprocess
import sys
import time
from pathlib import Path

from server_control import end_group
import server_control


def free_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def run_server_command(port: int) -> list[str]:
    # --unsafe lets the client name the executable to launch: Debian's Chromium, never a download.
    return [sys.executable, "-m", "playwright", "run-server", "--host", "127.0.0.1", "--port", str(port),
            "--unsafe"]


def devtools_chromium_command(chromium: str, port: int, profile: Path) -> list[str]:
    command = [chromium, "--headless", "--remote-debugging-address=127.0.0.1",
               f"--remote-debugging-port={port}", f"--user-data-dir={profile}", "about:blank"]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")  # Chromium refuses to run as root with its sandbox
    return command


class Server:
    """A process group started for the tests, and the address it prints once it listens. Its
    output goes to a file, so a chatty process never blocks on a full pipe."""

    def __init__(self, command, pattern, log: Path):
        self._log = log.open("w")
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=self._log,
                                        stderr=subprocess.STDOUT, start_new_session=True)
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
        end_group(self.process.pid)
        self.process.wait(timeout=30)
        self._log.close()


class RestartableServer:
    """A server on a fixed port that a behave run's steps kill, start again, freeze and thaw
    (server_control); the groups they started are listed in a file and all ended here."""

    def __init__(self, command: list[str], port: int, folder: Path):
        self.port = port
        self.env = {"SERVER_COMMAND": json.dumps(command), "SERVER_PORT": str(port),
                    "SERVER_GROUPS": str(folder / "groups"), "SERVER_LOG": str(folder / "server.log")}
        Path(self.env["SERVER_GROUPS"]).write_text("")
        self.process = server_control.start(self.env)

    def stop(self):
        for group in server_control.groups(self.env):
            end_group(group)
        self.process.wait(timeout=30)
