"""Running: the run's set-up around behave: checks at the start, the browser (local or
remote), nested steps, log capture and the results of sharded runs.

May import: core.shared, core.healing (the manager contract, to hand the manager its
provider), core.ai_provider. Never reporting: core.environment_config joins the two.
"""
