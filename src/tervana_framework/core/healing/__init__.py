"""Healing: finding a page-object element on the live page and replacing a selector that
stopped matching. The element locator, where a replacement comes from (replay, memory, the live
page, the AI through the manager contract), the heal guard, and the page objects it reads.

May import: core.shared, core.element_memory, core.providers, core.selfmend, core.ai_provider.
Never reporting or running.
"""
