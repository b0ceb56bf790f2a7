"""Adapters for the AI services the healing manager can ask, and the offline local provider."""
