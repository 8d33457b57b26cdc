// Another program may close the game's window: destroy the X window (its next requests fail
// with BadWindow) or kill the game's connection to the display (xkill). Xlib's own handlers
// end the process with status 1 for either; with the watch the game quits as its close
// button would: the loop ends at windowGone(), or, with no display left, the store is written
// and the process ends with status 0 at once.
#pragma once
#include <SDL2/SDL.h>

namespace eng::sdl {

// Takes over a lost connection to the display as soon as SDL's video has started.
void watchX11Connection();
// Watches `window` where it is an X11 one (nothing elsewhere), until unwatchX11, which comes
// after the window is destroyed and before SDL's video is shut down.
void watchX11(SDL_Window* window);
void unwatchX11();
// The watched window was destroyed by someone else.
bool windowGone();
// Writes what the game set and did not write yet (the window is going away).
void flushUnsavedStore();

}  // namespace eng::sdl
