#include "core/version.h"

// Defined by the build for this file alone, from packaging/changelog.
#ifndef CAIRNHOLT_VERSION
#define CAIRNHOLT_VERSION "unknown"
#endif

const char* cairnholtVersion() { return CAIRNHOLT_VERSION; }
