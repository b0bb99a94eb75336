// Linked into every program and test of a sanitizer build only.
//
// The graphics stack loads its driver libraries with dlopen and unloads them when the window
// closes. Once a library is unmapped, LeakSanitizer no longer scans its data for pointers, so every
// block that the driver still reached from there is reported as leaked, with frames in an
// "<unknown module>" that no suppression can name. Keeping every loaded library mapped until the
// process ends makes those reports go away and leaves the remaining ones attributable.

extern "C" int dlclose(void* handle) {
    static_cast<void>(handle);
    return 0;
}
