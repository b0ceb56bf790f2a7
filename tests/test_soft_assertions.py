from behave_runs import run_behave, write_project

ENVIRONMENT = """
from tervana_framework.core.soft_assertion_hooks import (
    after_scenario_soft_assertions, after_step_soft_assertions, before_scenario_soft_assertions)

def before_scenario(context, scenario):
    before_scenario_soft_assertions(context, scenario)

def after_step(context, step):
    after_step_soft_assertions(context, step)

def after_scenario(context, scenario):
    after_scenario_soft_assertions(context, scenario)
"""
STEPS = """
from behave import step

@step('compruebo que {left:d} es {right:d}')
def check(context, left, right):
    context.soft_assert(left == right, f"{left} is not {right}")

@step('anoto "{word}"')
def note(context, word):
    pass
"""
FEATURE = """# language: es
Característica: Comprobaciones blandas
  Escenario: {name}
    Dado compruebo que {first}
    Y compruebo que {second}
    Entonces anoto "fin"
"""


def project(tmp_path, first, second):
    return write_project(tmp_path, {
        "features/environment.py": ENVIRONMENT,
        "features/steps/steps.py": STEPS,
        "features/soft.feature": FEATURE.format(name="Varias comprobaciones", first=first, second=second),
    })


def test_failed_checks_let_the_scenario_go_on_and_fail_it_at_the_end(tmp_path):
    result = run_behave(project(tmp_path, "1 es 2", "3 es 4"))
    assert result.returncode != 0
    assert "3 steps passed" in result.output  # the step after the failed checks still ran
    assert "2 soft assertion(s) failed in scenario 'Varias comprobaciones'" in result.output
    assert "[compruebo que 1 es 2] 1 is not 2" in result.output
    assert "[compruebo que 3 es 4] 3 is not 4" in result.output


def test_passing_checks_leave_the_scenario_passing(tmp_path):
    result = run_behave(project(tmp_path, "1 es 1", "2 es 2"))
    assert result.returncode == 0, result.output
    assert "soft assertion" not in result.output
