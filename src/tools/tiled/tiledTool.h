// The front of cairnholt_tiled: its subcommands, their options, the messages and the exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tiled {

// Exit status: 0 done (warnings allowed), 1 input refused, 2 usage error.
inline constexpr int kDone = 0;
inline constexpr int kRefused = 1;
inline constexpr int kUsageError = 2;
inline constexpr int kNotWritten = 2;  // a file or standard output the system did not let be written

// Runs one command line (without the program name). Reports go to `out`, findings and usage
// errors to `err`, under `program`, the name the tool was called by; colour only where `colour`
// says so.
int runTiledTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, bool colour,
                 const std::string& program = "cairnholt_tiled");

}  // namespace tiled
