"""Core of the framework: configuration, soft assertions, AI provider adapter and the healing manager."""
