"""Browser test automation for behave and Playwright, with AI-assisted self-healing of selectors."""
