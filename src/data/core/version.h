// The version of Cairnholt, as the package's change log names it first; every program's --version.
#pragma once

const char* cairnholtVersion();
