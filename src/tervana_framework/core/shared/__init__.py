"""Shared: the facts every floor reads: the settings (read and checked once), the healing
journal's events, the vocabulary of element names, the deadline of a blocking call, and what is
shown of a secret.

May import: nothing of the package but core.selfmend (whose defaults the settings check by).
"""
