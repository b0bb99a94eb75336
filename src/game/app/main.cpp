// cairnholt: explore a random dungeon furnished from the weighted room tables of its configuration.
#include "app/game.h"

int main(int argc, char** argv) { return runGame(GameOptions::mainProgram(), argc, argv); }
