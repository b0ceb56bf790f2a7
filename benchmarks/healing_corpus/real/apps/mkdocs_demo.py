"""Builds a small documentation site (a command-line tool's manual) with the Material theme of the
venv it runs in, and serves it on loopback.

    python mkdocs_demo.py PORT WORKDIR
"""
import functools
import http.server
import os
import subprocess
import sys
from pathlib import Path

PAGES = {
    "index.md": """# Shelfwise

Shelfwise keeps a small library's catalogue in plain files and prints labels for the shelves.

!!! tip "New in this release"
    Labels can now carry a QR code that opens the book's page.

## Features

| Feature | Since | Notes |
|---|---|---|
| Catalogue import | 1.0 | CSV and MARC |
| Shelf labels | 1.2 | PDF, A4 or Letter |
| Loans | 2.0 | with reminders by e-mail |

Read the [installation guide](guide/install.md) to get started, or the [API reference](reference/api.md).
""",
    "guide/install.md": """# Installation

## Requirements

Shelfwise needs Python 3.9 or newer.

## Install with pip

```bash
pip install shelfwise
shelfwise init my-library
```

!!! warning
    Do not install Shelfwise system-wide; use a virtual environment.

## Install from source

```bash
git clone https://example.org/shelfwise.git
cd shelfwise && pip install -e .
```

## Check the install

Run `shelfwise --version`; it prints the version and the catalogue folder.
""",
    "guide/configure.md": """# Configuration

Settings live in `shelfwise.toml` at the library's root.

## Catalogue

```toml
[catalogue]
folder = "books"
```

## Labels

Label sizes: `a4`, `letter`.

## Loans

Reminder e-mails are sent three days before the due date.
""",
    "reference/api.md": """# API reference

## `Catalogue`

Opens a catalogue folder.

```python
from shelfwise import Catalogue
books = Catalogue("books")
```

### `Catalogue.find(title)`

Returns the books whose title contains `title`.

### `Catalogue.add(book)`

Adds a book and writes it to disk.

## `Label`

Prints one shelf label.
""",
    "about.md": """# About

Shelfwise is written by volunteers of the Riverside Library.

## License

MIT.
""",
}

CONFIG = """site_name: Shelfwise
site_url: http://127.0.0.1:{port}/
site_description: Catalogue and shelf labels for small libraries
repo_url: https://example.org/shelfwise
repo_name: shelfwise/shelfwise
edit_uri: edit/main/docs/
copyright: Copyright &copy; 2024 Riverside Library volunteers
theme:
  name: material
  features:
    - navigation.tabs
    - navigation.top
    - navigation.sections
    - search.suggest
    - search.highlight
    - content.code.copy
    - content.action.edit
  palette:
    - scheme: default
      toggle:
        icon: material/brightness-7
        name: Switch to dark mode
    - scheme: slate
      toggle:
        icon: material/brightness-4
        name: Switch to light mode
markdown_extensions:
  - admonition
  - tables
  - toc:
      permalink: true
  - pymdownx.highlight
  - pymdownx.superfences
nav:
  - Home: index.md
  - Guide:
    - Installation: guide/install.md
{configure}  - Reference:
    - API: reference/api.md
{about}"""


def main():
    port, work = int(sys.argv[1]), Path(sys.argv[2])
    pruned = os.getenv("CORPUS_VARIANT") == "pruned"  # the manual after the configuration and about pages went
    docs = work / "docs"
    for name, text in PAGES.items():
        if pruned and name in ("guide/configure.md", "about.md"):
            continue
        (docs / name).parent.mkdir(parents=True, exist_ok=True)
        (docs / name).write_text(text, encoding="utf-8")
    (work / "mkdocs.yml").write_text(CONFIG.format(
        port=port, configure="" if pruned else "    - Configuration: guide/configure.md\n",
        about="" if pruned else "  - About: about.md\n"), encoding="utf-8")
    subprocess.run([str(Path(sys.executable).parent / "mkdocs"), "build", "-q", "-d", str(work / "site")],
                   cwd=work, check=True)
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=str(work / "site"))
    http.server.ThreadingHTTPServer(("127.0.0.1", port), handler).serve_forever()


if __name__ == "__main__":
    main()
