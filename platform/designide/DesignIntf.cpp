// The design-time interface: editor classes and registries come here.
