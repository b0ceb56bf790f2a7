"""The attributes pages put on elements for tests to find them by, most common first: every
reader of a page (the element memory, the page-first scan, the local provider) knows the same ones."""

TEST_ID_ATTRIBUTES = ("data-testid", "data-test", "data-test-id", "data-qa", "data-cy")
