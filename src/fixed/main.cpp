// cairnholt_fixed: explore a random dungeon furnished from the built-in catalogue of room files.
#include "app/game.h"

int main() { return runGame(GameOptions::fixedProgram()); }
