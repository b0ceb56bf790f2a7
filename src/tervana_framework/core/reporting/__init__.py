"""Reporting: what a run tells once it has healed: the HTML and JSON report and its merge,
the console's healing lines, pictures and traces, the page-object patch and write-back.

May import: core.shared and core.healing (the journal and the page-object files it reports on).
Never running.
"""
