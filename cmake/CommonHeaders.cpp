// The target that owns the shared precompiled header needs one file of its own.
