// Placeholder until the engine has sources of its own.
