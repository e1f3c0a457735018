// ZorvaneAddon: the library's translation unit that every build has; its classes live in the
// subsystem folders beside this file.
