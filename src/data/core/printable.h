// Text from data files (paths, parser messages) made safe to print on a terminal: control
// characters would otherwise act on it (an escape sequence in a path can clear the screen).
#pragma once

#include <string>
#include <string_view>

// The text with every control character written as an escape: C0 controls, DEL and the C1 controls
// of UTF-8 as \u001b (as JSON writes them), bytes that are no valid UTF-8 as \xff. Everything else,
// multi-byte UTF-8 characters included, is kept as it is.
std::string printable(std::string_view text);
