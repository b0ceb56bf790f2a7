"""Settings the cloud adapters share: required keys and lazily imported client libraries."""

import importlib
import os


def required(*names: str) -> list[str]:
    """Values of the named variables; ValueError naming every one that is missing."""
    missing = [name for name in names if not os.getenv(name)]
    if missing:
        raise ValueError(f"Set {' and '.join(missing)} in the environment or .env to use this AI provider")
    return [os.environ[name] for name in names]


def client_library(module: str, package: str):
    """Import a client library only when its provider is chosen."""
    try:
        return importlib.import_module(module)
    except ImportError as error:
        raise ImportError(f"This AI provider needs the '{package}' package: pip install {package}") from error
