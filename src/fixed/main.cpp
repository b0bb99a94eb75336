// cairnholt_fixed: explore a random dungeon furnished from the built-in catalogue of room files.
#include "app/game.h"

int main(int argc, char** argv) { return runGame(GameOptions::fixedProgram(), argc, argv); }
