"""Running behave processes side by side: their lines as they come, and stops passed on.

With several processes each line is shown as soon as it is written, after the number of its
process (`[2] `), so a CI log moves while the run does. Ctrl-C and SIGTERM reach every process
once, as the interrupt behave knows (it stops the feature, runs after_all, writes its
reports), and the runner waits for them all; each further signal is passed on again, for a
process that does not stop. The processes run in their own process groups, so a Ctrl-C at a
terminal reaches them only through here, exactly once.
"""

import os
import signal
import subprocess
import sys
import threading
from dataclasses import dataclass, field

_STOPS = (signal.SIGINT, signal.SIGTERM)


@dataclass
class Outcome:
    statuses: list[int]
    stopped_by: int | None = None  # the first signal that stopped the run
    exit_status: int = field(init=False)

    def __post_init__(self):
        if self.stopped_by is not None:
            self.exit_status = 128 + self.stopped_by  # 130 after Ctrl-C, 143 after SIGTERM, as shells do
        else:
            self.exit_status = next((status for status in self.statuses if status), 0)


def run_processes(commands: list[list[str]], prefixed: bool = True) -> Outcome:
    """Runs the commands at once; their output on this process's standard output."""
    env = {**os.environ, "PYTHONUNBUFFERED": "1"}  # each line leaves its process when written
    stopped_by: list[int] = []
    processes: list[subprocess.Popen] = []

    def pass_on(signal_number, _frame):
        stopped_by.append(signal_number)
        for process in processes:
            _interrupt(process)

    previous = {number: signal.signal(number, pass_on) for number in _STOPS}
    try:
        for command in commands:
            processes.append(subprocess.Popen(
                # One process keeps the terminal's input (a debugger in a step); several cannot share it.
                command, env=env, stdin=subprocess.DEVNULL if prefixed else None, start_new_session=True,
                stdout=subprocess.PIPE if prefixed else None, stderr=subprocess.STDOUT if prefixed else None))
        if stopped_by:  # a signal before the last process started: it was not there to get it
            pass_on(stopped_by[0], None)
        readers = [_stream(process, f"[{number}] ".encode()) for number, process in enumerate(processes, 1)
                   if prefixed]
        statuses = [process.wait() for process in processes]
        for reader in readers:
            reader.join()
    finally:
        for number, handler in previous.items():
            signal.signal(number, handler)
    return Outcome(statuses, stopped_by[0] if stopped_by else None)


_OUTPUT_LOCK = threading.Lock()


def _stream(process: subprocess.Popen, prefix: bytes) -> threading.Thread:
    def copy():
        with process.stdout:
            for line in iter(process.stdout.readline, b""):
                with _OUTPUT_LOCK:
                    sys.stdout.buffer.write(prefix + line if line.endswith(b"\n") else prefix + line + b"\n")
                    sys.stdout.flush()

    reader = threading.Thread(target=copy, daemon=True)
    reader.start()
    return reader


def _interrupt(process: subprocess.Popen) -> None:
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGINT)
        except ProcessLookupError:
            pass  # it ended meanwhile
