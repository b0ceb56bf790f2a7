"""Builds a small Sphinx manual (a library's loan service) with the Read the Docs theme of the venv
it runs in, and serves it on loopback.

    python sphinx_demo.py PORT WORKDIR
"""
import functools
import http.server
import os
import subprocess
import sys
from pathlib import Path

CONF = '''project = "Loanbook"
author = "Riverside Library volunteers"
copyright = "2024, Riverside Library volunteers"
release = "2.1"
extensions = []
html_theme = "sphinx_rtd_theme"
html_theme_options = {"navigation_depth": 3}
html_context = {"display_github": True, "github_user": "riverside", "github_repo": "loanbook",
                "github_version": "main", "conf_py_path": "/docs/"}
'''

PAGES = {
    "index.rst": """Loanbook
========

Loanbook tracks the loans of a small library: who has which book, and until when.

.. note::

   Loanbook 2.1 sends reminders by e-mail.

.. toctree::
   :maxdepth: 2
   :caption: Contents

   install
   usage
   {faq}api
""",
    "install.rst": """Installation
============

Requirements
------------

Python 3.9 or newer.

Install with pip
----------------

.. code-block:: bash

   pip install loanbook
   loanbook init

Upgrade
-------

Run ``pip install -U loanbook`` and then ``loanbook migrate``.
""",
    "usage.rst": """Usage
=====

Lend a book
-----------

.. code-block:: bash

   loanbook lend "Dune" --to ana

Return a book
-------------

.. code-block:: bash

   loanbook return "Dune"

Overdue loans
-------------

``loanbook overdue`` lists the loans past their due date.
""",
    "faq.rst": """FAQ
===

Can I import a catalogue?
-------------------------

Yes, from CSV.

Who can see the loans?
----------------------

Only librarians.
""",
    "api.rst": """API reference
=============

.. py:class:: Loan(book, reader, due)

   One loan of a book.

   .. py:method:: renew(days=14)

      Moves the due date on.

.. py:function:: overdue(today)

   Returns the loans past their due date.
""",
}


def main():
    port, work = int(sys.argv[1]), Path(sys.argv[2])
    pruned = os.getenv("CORPUS_VARIANT") == "pruned"  # the manual after the FAQ was taken out
    source = work / "source"
    source.mkdir(parents=True, exist_ok=True)
    (source / "conf.py").write_text(CONF, encoding="utf-8")
    for name, text in PAGES.items():
        if pruned and name == "faq.rst":
            continue
        (source / name).write_text(text.replace("{faq}", "" if pruned else "faq\n   "), encoding="utf-8")
    subprocess.run([str(Path(sys.executable).parent / "sphinx-build"), "-q", "-b", "html", str(source),
                    str(work / "html")], check=True)
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=str(work / "html"))
    http.server.ThreadingHTTPServer(("127.0.0.1", port), handler).serve_forever()


if __name__ == "__main__":
    main()
