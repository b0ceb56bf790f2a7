"""behave hooks of the demo: the framework's hooks, plus the demo site started around the run."""

import os
import sys
from pathlib import Path

from tervana_framework import stephook
from tervana_framework.stephook import *  # noqa: F401,F403 - behave picks the hooks up by name

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from demo_site import DemoSite  # noqa: E402


def before_all(context):
    context.demo_site = DemoSite.start()
    os.environ["BASE_URL"] = context.demo_site.url  # read by the framework's settings
    stephook.before_all(context)


def after_all(context):
    try:
        stephook.after_all(context)
    finally:
        context.demo_site.stop()
