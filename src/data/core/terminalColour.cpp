/*
 * Lets either of two environment variables switch colours off before the descriptor itself is
 * asked, so they win even on a real terminal.
 */
#include "core/terminalColour.h"

#include <unistd.h>
#include <cstdlib>
#include <cstring>

bool coloursWantedOn(int fileDescriptor) {
    const char* noColour = std::getenv("NO_COLOR");
    if (noColour != nullptr && noColour[0] != '\0') return false;
    const char* terminal = std::getenv("TERM");
    if (terminal != nullptr && std::strcmp(terminal, "dumb") == 0) return false;
    return isatty(fileDescriptor) == 1;
}
