"""A benchmark's samples as its report shows them: the median and the spread around it."""

import statistics


def spread(samples: list[float], unit: str, digits: int = 1) -> str:
    """The median with the quartiles; with fewer than four samples, the least and the most."""
    if len(samples) < 4:
        low, middle, high = min(samples), statistics.median(samples), max(samples)
        return f"median {middle:8.{digits}f} {unit}  (min {low:.{digits}f}, max {high:.{digits}f})"
    low, middle, high = statistics.quantiles(samples, n=4)
    return f"median {middle:8.{digits}f} {unit}  (quartiles {low:.{digits}f} .. {high:.{digits}f})"
