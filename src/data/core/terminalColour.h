// Whether a tool's output gets ANSI colours: the one rule the command-line tools share.
#pragma once

// True when the file descriptor is a terminal that shows colours: NO_COLOR is unset or empty
// (no-color.org) and TERM is not "dumb".
bool coloursWantedOn(int fileDescriptor);
