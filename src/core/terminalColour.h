// Whether a tool's output gets ANSI colours: the one rule the command-line tools share.
#pragma once

// True when the file descriptor is a terminal and NO_COLOR is unset or empty.
bool coloursWantedOn(int fileDescriptor);
