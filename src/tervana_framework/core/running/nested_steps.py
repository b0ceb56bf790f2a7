"""Keeps the element locator's healing context across `context.execute_steps`.

behave runs the step hooks for every nested step, so the locator is told each inner step's
text; once they return, the outer step goes on and a healing there must carry the outer step.
"""

_FIELDS = ("step_text", "scenario_name", "feature_name", "action_context")


def keep_healing_context_across_nested_steps(context) -> None:
    """Wraps this run's `context.execute_steps` so the healing context of the step that calls
    it is handed back to the locator when the nested steps are done, also when they fail."""
    execute_steps = context.execute_steps

    def execute_steps_keeping_healing_context(steps_text):
        locator = getattr(context, "element_locator", None)
        saved = {name: getattr(locator, name, "") for name in _FIELDS} if locator is not None else None
        try:
            return execute_steps(steps_text)
        finally:
            if saved is not None:
                locator.set_healing_context(**saved)

    # behave's Context keeps ordinary attributes in its layer stack, where a method of the class
    # would win; the instance's own dictionary is looked up before the class.
    object.__setattr__(context, "execute_steps", execute_steps_keeping_healing_context)
