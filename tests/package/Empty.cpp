// A shared object with no code of its own: only resources.
