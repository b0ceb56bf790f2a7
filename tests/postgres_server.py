"""A PostgreSQL server for the store tests.

TERVANA_TEST_POSTGRES_URL names a server of your own. Without it, the first test that needs one
starts a throw-away server from the machine's PostgreSQL programs (Debian's `postgresql`): its
own data folder and socket folder, a free port on 127.0.0.1, password authentication over TCP,
stopped and removed when the test process ends. Several test runs on one machine each get their
own. Each call of `fresh_database()` gives the URL of a new, empty database on it.
"""

import atexit
import contextlib
import glob
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import uuid
from pathlib import Path
from urllib.parse import urlsplit, urlunsplit

import pytest

_server_url = os.environ.get("TERVANA_TEST_POSTGRES_URL", "")
_started: dict[str, tuple] = {}  # url -> (command prefix, data folder, server options, log file)


def fresh_database() -> str:
    psycopg = pytest.importorskip("psycopg")
    server = _server()
    name = f"tervana_test_{uuid.uuid4().hex[:12]}"
    with psycopg.connect(server, autocommit=True) as admin:
        admin.execute(f'CREATE DATABASE "{name}"')
    return urlunsplit(urlsplit(server)._replace(path=f"/{name}"))


def _server() -> str:
    global _server_url
    if not _server_url:
        bindir = _bindir()
        if bindir is None:
            pytest.skip("no PostgreSQL server programs here (Debian's postgresql) and no "
                        "TERVANA_TEST_POSTGRES_URL")
        _server_url = _start(bindir)
    return _server_url


def _bindir() -> Path | None:
    found = shutil.which("pg_config")
    if found:
        result = subprocess.run([found, "--bindir"], capture_output=True, text=True)
        candidate = Path(result.stdout.strip())
        if (candidate / "initdb").exists():
            return candidate
    candidates = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"),
                        key=lambda path: int(Path(path).parts[-3]))
    return Path(candidates[-1]).parent if candidates else None


def _start(bindir: Path, settings: str = "-c fsync=off -c max_connections=60") -> str:
    root = Path(tempfile.mkdtemp(prefix="tervana-pg-"))
    password = uuid.uuid4().hex
    (root / "pwfile").write_text(password + "\n")
    as_server_user = []
    if os.geteuid() == 0:  # the server refuses to run as root
        shutil.chown(root, "postgres", "postgres")
        shutil.chown(root / "pwfile", "postgres", "postgres")
        as_server_user = ["runuser", "-u", "postgres", "--"]
    port = _free_port()
    data = root / "data"
    _run(as_server_user + [str(bindir / "initdb"), "-D", str(data), "-U", "postgres", "-A", "scram-sha-256",
                           "--auth-local=trust", "--pwfile", str(root / "pwfile"), "-E", "UTF8"])
    options = f"-p {port} -k {root} -c listen_addresses=127.0.0.1 {settings}"
    _run(as_server_user + [str(bindir / "pg_ctl"), "-D", str(data), "-o", options, "-l", str(root / "log"),
                           "-w", "start"])
    atexit.register(_stop, as_server_user, bindir, data, root)
    url = f"postgresql://postgres:{password}@127.0.0.1:{port}/postgres"
    _started[url] = (as_server_user, data, options, root / "log")
    return url


def _stop(as_server_user, bindir, data, root) -> None:
    subprocess.run(as_server_user + [str(bindir / "pg_ctl"), "-D", str(data), "-m", "immediate", "stop"],
                   capture_output=True)
    shutil.rmtree(root, ignore_errors=True)


def _run(command) -> None:
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"{command[-1]} failed: {result.stdout}{result.stderr}")


def _free_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]



class OwnServer:
    """A server of a test's own, to stop, start, pause and resume while the shared one stays up."""

    def __init__(self):
        pytest.importorskip("psycopg")
        self._bindir = _bindir()
        if self._bindir is None:
            pytest.skip("no PostgreSQL server programs here (Debian's postgresql)")
        self.url = _start(self._bindir)
        self._as_user, self._data, self._options, self._log = _started[self.url]

    def stop(self) -> None:
        _run(self._as_user + [str(self._bindir / "pg_ctl"), "-D", str(self._data), "-m", "fast", "-w", "stop"])

    def start(self) -> None:
        _run(self._as_user + [str(self._bindir / "pg_ctl"), "-D", str(self._data), "-o", self._options,
                              "-l", str(self._log), "-w", "start"])

    def pause(self) -> None:
        self._signal(signal.SIGSTOP)

    def resume(self) -> None:
        self._signal(signal.SIGCONT)

    def _signal(self, number) -> None:
        """The postmaster and each of its children, found by their parent in /proc."""
        postmaster = int((self._data / "postmaster.pid").read_text().split()[0])
        children = []
        for stat in glob.glob("/proc/[0-9]*/stat"):
            try:
                fields = Path(stat).read_text().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == postmaster:
                children.append(int(Path(stat).parent.name))
        for pid in [postmaster, *children]:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, number)
