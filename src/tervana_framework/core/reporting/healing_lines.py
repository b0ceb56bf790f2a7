"""Each healing attempt as one line in the output of the step that needed it.

The line is printed on standard output while the step runs, so behave keeps it with the step:
in the console when output capture is off, in the captured output of a failed scenario, and in
the `<system-out>` of the scenario's JUnit test case with `--junit`. `HealingLinesFormatter`
also shows the lines of passed steps while capture is on. Every value in it is shown on one
line with its control characters escaped, so nothing a page or a reply holds steers the terminal.
"""

from behave.formatter.base import Formatter

from ..shared.healing_events import HEALED, REFUSED, HealingEvent
from .safe_text import one_line

PREFIX = "Self-healing: "


def healing_line(event: HealingEvent) -> str:
    where = (f"{one_line(event.page_object_file)} -> {one_line(event.page_object_key)}" if event.page_object_file
             else one_line(event.element))
    original, healed = one_line(event.original_selector), one_line(event.healed_selector)
    if event.outcome == HEALED:
        what = f"'{original}' healed to '{healed}' ({one_line(event.source)})"
    elif event.outcome == REFUSED:
        what = f"'{original}': '{healed}' refused"
    else:
        what = f"'{original}' found nothing and no replacement was found"
    reason = f": {one_line(event.reason)}" if event.reason else ""
    return f"{PREFIX}{where}: {what}{reason}"


def print_healing_line(event: HealingEvent) -> None:
    """A journal listener: the line goes to the running step's output."""
    print(healing_line(event), flush=True)


class HealingLinesFormatter(Formatter):
    """Prints the healing lines of each step, passed or failed, from behave's captured output.

    Use it beside the usual formatter: `behave -f pretty -f tervana_framework.core.reporting.healing_lines:HealingLinesFormatter`.
    With output capture off the lines are already on the console, and it prints nothing.
    """

    name = "healing-lines"
    description = "One line per self-healing attempt, under its step."

    def __init__(self, stream_opener, config):
        super().__init__(stream_opener, config)
        self.stream = self.open()

    def result(self, step):
        captured = getattr(step, "captured", None)
        text = getattr(captured, "stdout", "") or ""
        lines = [line for line in text.splitlines() if line.startswith(PREFIX)]
        for line in lines:
            self.stream.write(f"      {line}\n")
        if lines:
            self.stream.flush()
