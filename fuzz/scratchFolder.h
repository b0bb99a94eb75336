// What every fuzz target needs around its inputs: a scratch folder of its own, removed at exit, and
// a way to fail on a property that does not hold.
#pragma once

#include <filesystem>

namespace scratchFolder {

// Creates a fresh folder named after `prefix` in the temporary folder, removed when the process
// exits; exits with a message when it cannot be created.
std::filesystem::path create(const char* prefix);

// Aborts with the message when a property does not hold, so that libFuzzer keeps the input as a crash.
void require(bool holds, const char* message);

}  // namespace scratchFolder
