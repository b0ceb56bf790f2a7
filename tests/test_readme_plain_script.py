"""The README's plain-script example runs as printed: against the demo's login page, the first
run heals the outdated login button with the AI and the second replays it from the memory."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from behave_runs import PACKAGE_PYTHONPATH

ROOT = Path(__file__).resolve().parent.parent
DEMO = ROOT / "examples" / "demo"


def readme_example() -> str:
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    section = readme.split("## Using the locator from a plain script", 1)[1]
    return re.search(r"```python\n(.*?)```", section, re.S).group(1)


def test_the_plain_script_example_heals_then_replays(tmp_path, chromium_executable):
    script = tmp_path / "find_login.py"
    script.write_text(readme_example(), encoding="utf-8")
    shutil.copytree(DEMO / "pages", tmp_path / "pages")
    env = {name: value for name, value in os.environ.items() if not name.startswith("SELF_HEALING_")}
    env.update({"PYTHONPATH": PACKAGE_PYTHONPATH, "BASE_URL": (DEMO / "demo_site" / "static").as_uri(),
                "PATH": os.pathsep.join([str(Path(chromium_executable).parent), env.get("PATH", "")])})
    printed = []
    for _ in range(2):
        result = subprocess.run([sys.executable, "-X", "dev", "-W", "error", str(script)], cwd=tmp_path,
                                env=env, capture_output=True, text=True, timeout=120)
        assert result.returncode == 0, result.stdout + result.stderr
        printed.append(result.stdout.splitlines()[-1])
    assert printed == ["login.login_button: #login-submit (healed: True, source: page)",
                       "login.login_button: #login-submit (healed: True, source: replay)"]
    assert (tmp_path / ".tervana" / "healing.sqlite").is_file()
