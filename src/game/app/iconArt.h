// The games' window icons: the 96 x 96 menu icons of packaging/icons (drawn from our sprite sheets
// by makeIcons.sh), built into the programs as PNG bytes so that no file is needed at run time.
#pragma once

#include <span>

std::span<const unsigned char> mainIconPng();
std::span<const unsigned char> fixedIconPng();
