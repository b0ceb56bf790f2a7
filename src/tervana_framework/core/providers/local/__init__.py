"""Offline provider that heals selectors from the page HTML with deterministic scoring."""

from .provider import NO_MATCH, LocalProvider

__all__ = ["LocalProvider", "NO_MATCH"]
