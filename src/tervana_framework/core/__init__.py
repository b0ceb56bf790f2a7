"""Core of the framework: configuration, soft assertions, AI provider adapter and the healing manager."""

from . import moved_paths as _moved_paths

_moved_paths.install()
