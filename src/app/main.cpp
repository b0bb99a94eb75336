// cairnholt: explore a random dungeon furnished from the weighted room tables of its configuration.
#include "app/game.h"

int main() { return runGame(GameOptions::mainProgram()); }
