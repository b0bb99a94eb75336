// The frame loop in a web browser: the browser calls one frame at a time at its animation-frame
// rate, after main has returned, so the game lives on the heap for as long as the page.
#pragma once

#include <memory>

class Game;

// Hands the game to the browser's frame loop. Does not return: emscripten unwinds main's stack
// (running no destructors) and the page keeps the game.
void runInBrowser(std::unique_ptr<Game> game);

// The page's "Stop recording": ends the recording of ?record, which then has its name.
extern "C" void cairnholtEndRecording();
