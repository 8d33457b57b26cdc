// The browser backends of the platform: the page's canvas with its frame loop on the
// browser's animation frames, WebGL drawing (also for headless runs in the page: the
// runner), Web Audio sound, and the store kept in the browser's local storage.
//
//   eng::setBackends(eng::web::backends());
//
// The page (web/shell.html) owns what only the page can do: downloading the asset packs,
// the audio unlock on the first gesture, the history entry that turns the browser's back
// gesture into the back key. It calls these exported functions:
//   mallday_back()             the back key
//   mallday_packs_pending(n)   level packs still downloading (the loading screen waits)
//   mallday_image_set()        1, or 2 when the game draws with the 2x images
//   mallday_dump()             the live game's state as the runner's dump (tests)
//   mallday_frame_work()       wasm work a frame since the last call (benchmarks)
//   mallday_command(line)      a runner command acting at once: set, goto, push (benchmarks)
#pragma once
#include "engine/platform/backends.h"

namespace eng::web {

Backends backends();

}  // namespace eng::web
