"""Write-back and patch on page-object files as people keep them: CRLF, a byte-order mark, flow
mappings, block scalars, aliases, symlinks, read-only files and hard links."""

import os
import subprocess
import tempfile

import pytest

from tervana_framework.core.reporting.page_object_patch import SelectorChange, render_patch, warn_skipped, write_back

# (text, key, old selector, new selector, text after): every other byte stays.
CASES = {
    "crlf": ("page: login\r\nelements:\r\n  user: '#user'\r\n  pay: \"#pay\"\r\n", "pay", "#pay", "#pay-now",
             "page: login\r\nelements:\r\n  user: '#user'\r\n  pay: \"#pay-now\"\r\n"),
    "bom": ("\ufeffelements:\n  pay: .old\n", "pay", ".old", ".new", "\ufeffelements:\n  pay: .new\n"),
    "flow mapping": ("elements:\n  a: {selector: .old, heal: true}\n", "a", ".old", "input[name=q]",
                     'elements:\n  a: {selector: "input[name=q]", heal: true}\n'),
    "flow comma": ("elements: {a: .old, b: .b}\n", "a", ".old", "a.x,a.y", 'elements: {a: "a.x,a.y", b: .b}\n'),
    "block scalar": ("elements:\r\n  a: |-\r\n    .old\r\n  b: x\r\n", "a", ".old", "div > .new",
                     "elements:\r\n  a: |-\r\n    div > .new\r\n  b: x\r\n"),
    "alias": ("shared: &s .old\nelements:\n  a: *s\n  b: *s\n", "a", ".old", ".new",
              "shared: &s .old\nelements:\n  a: .new\n  b: *s\n"),
    "anchor": ("elements:\n  a: &s .old\n  b: x\n", "a", ".old", ".new", "elements:\n  a: &s .new\n  b: x\n"),
    "json crlf bom": ('\ufeff{\r\n  "elements": {"a": ".old"}\r\n}\r\n', "a", ".old", ".new",
                      '\ufeff{\r\n  "elements": {"a": ".new"}\r\n}\r\n'),
}


def page_object(folder, text, name="login.yaml"):
    path = folder / "pages" / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(text.encode("utf-8"))
    return path


@pytest.mark.parametrize("text, key, old, new, after", CASES.values(), ids=CASES.keys())
def test_write_back_and_patch_keep_every_byte_outside_the_selector(tmp_path, text, key, old, new, after):
    name = "login.json" if text.lstrip("\ufeff").startswith("{") else "login.yaml"
    for folder in ("written", "patched"):
        page_object(tmp_path / folder, text, name)
        subprocess.run(["git", "init", "-q", str(tmp_path / folder)], check=True)
    change = SelectorChange(f"pages/{name}", key, old, new)
    write_back([change], tmp_path / "written")
    assert change.status == "written", change.note
    assert (tmp_path / "written" / "pages" / name).read_bytes() == after.encode("utf-8")
    patch = render_patch([SelectorChange(f"pages/{name}", key, old, new)], tmp_path / "patched")
    (tmp_path / "change.patch").write_bytes(patch.encode("utf-8"))
    applied = subprocess.run(["git", "apply", "--whitespace=nowarn", str(tmp_path / "change.patch")],
                             cwd=tmp_path / "patched", capture_output=True, text=True)
    assert applied.returncode == 0, applied.stderr
    assert (tmp_path / "patched" / "pages" / name).read_bytes() == after.encode("utf-8")


def test_a_change_that_cannot_be_made_skips_only_itself_and_says_so(tmp_path, capsys):
    page_object(tmp_path, "elements:\n  a: {selector: .old, heal: true}\n  b: .b\n  c: [1]\n")
    changes = [SelectorChange("pages/login.yaml", "a", ".old", "input[name=q]"),
               SelectorChange("pages/login.yaml", "c", "1", ".c"),
               SelectorChange("pages/login.yaml", "b", ".edited-meanwhile", ".new")]
    write_back(changes, tmp_path)
    assert [change.status for change in changes] == ["written", "skipped", "skipped"]
    warn_skipped(changes)
    assert capsys.readouterr().out.splitlines() == [
        "Self-healing: pages/login.yaml -> c: '1' not changed to '.c': no element 'c' under 'elements'",
        "Self-healing: pages/login.yaml -> b: '.edited-meanwhile' not changed to '.new': "
        "the file now holds '.b', not '.edited-meanwhile'"]


def test_a_symlink_is_written_through_and_a_hard_link_kept(tmp_path):
    shared = page_object(tmp_path / "shared", "elements:\n  a: .old\n")
    (tmp_path / "pages").mkdir()
    (tmp_path / "pages" / "linked.yaml").symlink_to(shared)
    os.link(shared, tmp_path / "pages" / "hard.yaml")
    change = SelectorChange("pages/linked.yaml", "a", ".old", ".new")
    write_back([change], tmp_path)
    assert change.status == "written"
    assert (tmp_path / "pages" / "linked.yaml").is_symlink()
    assert shared.read_text(encoding="utf-8") == "elements:\n  a: .new\n"
    assert os.path.samefile(shared, tmp_path / "pages" / "hard.yaml")  # still one file
    again = SelectorChange("pages/hard.yaml", "a", ".new", ".newer")
    write_back([again], tmp_path)
    assert shared.read_text(encoding="utf-8") == "elements:\n  a: .newer\n" and os.stat(shared).st_nlink == 2


@pytest.mark.parametrize("read_only, note", [
    (lambda path: path.chmod(0o444), "login.yaml is read-only (mode 0444), left as it is"),
    (lambda path: path.parent.chmod(0o555), "the folder of login.yaml is read-only, left as it is"),
], ids=["file", "folder"])
def test_a_read_only_file_or_folder_is_left_alone_even_for_root(tmp_path, read_only, note):
    path = page_object(tmp_path, "elements:\n  a: .old\n")
    read_only(path)
    change = SelectorChange("pages/login.yaml", "a", ".old", ".new")
    try:
        write_back([change], tmp_path)
    finally:
        path.parent.chmod(0o755)
    assert (change.status, change.note) == ("skipped", note)
    assert path.read_text(encoding="utf-8") == "elements:\n  a: .old\n"


def test_write_back_leaves_no_lock_file(tmp_path):
    page_object(tmp_path, "elements:\n  a: .old\n")
    def locks():  # the temporary folder is shared with the rest of the machine: only lock files count
        return {name for name in os.listdir(tempfile.gettempdir()) if name.endswith(".lock")}
    before = locks()
    write_back([SelectorChange("pages/login.yaml", "a", ".old", ".new")], tmp_path)
    assert locks() - before == set()
    assert sorted(p.name for p in (tmp_path / "pages").iterdir()) == ["login.yaml"]


def test_a_run_says_in_its_output_that_a_read_only_page_object_was_left_alone(tmp_path):
    from behave_runs import run_behave
    from test_report_runs import SETTINGS, make_project
    project = make_project(tmp_path)
    (project / "features" / "login.feature").write_text(
        'Feature: Login\n\n  Scenario: Heal\n    Given the login form\n'
        '    When I click "login.login_button"\n', encoding="utf-8")
    (project / "features" / "environment.py").write_text(  # lets the end of the run's lines through
        "from tervana_framework import stephook\nfrom tervana_framework.stephook import *  # noqa\n\n\n"
        "def after_all(context): stephook.after_all(context)\nafter_all.capture = False\n", encoding="utf-8")
    (project / "pages" / "login.yaml").chmod(0o444)
    result = run_behave(project, {**SETTINGS, "SELF_HEALING_AUTO_UPDATE_POM": "true"})
    assert result.returncode == 0, result.output
    assert ("Self-healing: pages/login.yaml -> login_button: '#btn-login' not changed to '#login-submit': "
            "login.yaml is read-only (mode 0444), left as it is") in result.output, result.output
