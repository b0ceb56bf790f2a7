"""What happened to a run's requests to its AI service, for the report: a refused key, rate
limits, time-outs and other errors, beside the token counts."""

from dataclasses import asdict, dataclass


@dataclass
class ServiceState:
    stopped: str = ""       # the permanent failure (refused key, unknown model) that ended asking
    rate_limited: int = 0   # requests answered with HTTP 429
    timed_out: int = 0      # requests with no complete reply in time
    failed: int = 0         # other failed requests
    long_replies: int = 0   # replies too long to be a selector
    last_error: str = ""

    def failure(self, failure, text: str) -> None:
        if failure.status == 429:
            self.rate_limited += 1
        elif "timeout" in failure.kind.lower():  # the clients' time-outs and our own CallTimeout
            self.timed_out += 1
        else:
            self.failed += 1
        self.last_error = text

    def to_dict(self) -> dict:
        return asdict(self)
