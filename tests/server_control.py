"""Starting, killing, freezing and thawing a test's browser server on its fixed port, from the
test and from the steps of the behave run it starts (which import this module). The server is
described by the environment (SERVER_COMMAND, SERVER_PORT, SERVER_GROUPS, SERVER_LOG); each
start runs it in a new process group, listed in SERVER_GROUPS."""

import json
import os
import signal
import socket
import subprocess
import time
from pathlib import Path


def groups(env=os.environ) -> list[int]:
    return [int(line) for line in Path(env["SERVER_GROUPS"]).read_text().split()]


def start(env=os.environ) -> subprocess.Popen:
    with open(env["SERVER_LOG"], "a") as log:
        process = subprocess.Popen(json.loads(env["SERVER_COMMAND"]), stdin=subprocess.DEVNULL,
                                   stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    with open(env["SERVER_GROUPS"], "a") as listed:
        listed.write(f"{process.pid}\n")
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", int(env["SERVER_PORT"])), timeout=1).close()
            return process
        except OSError:
            time.sleep(0.05)
    raise AssertionError("the browser server did not listen")


def kill() -> None:
    end_group(groups()[-1])


def freeze() -> None:
    os.killpg(groups()[-1], signal.SIGSTOP)


def thaw() -> None:
    os.killpg(groups()[-1], signal.SIGCONT)


def end_group(group: int) -> None:
    """Ends every process of the group, a stopped one too, and waits until they are gone."""
    for signal_number in (signal.SIGCONT, signal.SIGKILL):
        try:
            os.killpg(group, signal_number)
        except ProcessLookupError:
            return
    deadline = time.monotonic() + 30
    while group_members(group) and time.monotonic() < deadline:
        time.sleep(0.05)


def group_members(group: int) -> list[int]:
    """The group's live processes (a zombie waits for its parent and holds nothing)."""
    members = []
    for entry in Path("/proc").iterdir():
        try:
            state, _parent, process_group = (entry / "stat").read_text().rsplit(")", 1)[1].split()[:3]
        except (OSError, ValueError):
            continue
        if entry.name.isdigit() and int(process_group) == group and state != "Z":
            members.append(int(entry.name))
    return members
