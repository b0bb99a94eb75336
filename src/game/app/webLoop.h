// The frame loop in a web browser: the browser calls one frame at a time at its animation-frame
// rate, after main has returned, so the game lives on the heap for as long as the page.
#pragma once

#include <memory>
#include <string>

#include "app/browserInput.h"

class Game;

// Hands the game to the browser's frame loop. Does not return: emscripten unwinds main's stack
// (running no destructors) and the page keeps the game.
void runInBrowser(std::unique_ptr<Game> game);

// Tells the page that the program ended before its first frame (a malformed --seed, say), so that
// it shows what the program wrote instead of a black canvas.
void endInBrowser(int exitStatus);

// The page's address as it is now: it names the seed of the dungeon shown.
std::string pageAddress();

// The page's wheel events since the last frame (the page hands each one to cairnholtWheel).
WheelNotches& browserWheel();
// The page's touch events (each handed to cairnholtTouch), as gestures.
TouchGestures& browserTouch();
// The page's buttons pressed since the last call (each press handed to cairnholtButton).
PageButtons takePageButtons();
// The page's "Stop recording": ends the recording of ?record, which then has its name.
extern "C" void cairnholtEndRecording();
