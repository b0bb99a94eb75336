#include "core/terminalColour.h"

#include <cstdlib>
#include <unistd.h>

bool coloursWantedOn(int fileDescriptor) {
    const char* noColour = std::getenv("NO_COLOR");
    if (noColour != nullptr && noColour[0] != '\0') return false;
    return isatty(fileDescriptor) == 1;
}
