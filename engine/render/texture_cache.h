// Images by asset name, loaded once through the active renderer.
//
//   auto tex = eng::loadTexture("KOV_MS_play.png");   // null (and one log line) if missing
#pragma once
#include <string>

#include "engine/render/renderer.h"

namespace eng {

// The director's renderer, or a null (headless) one while none is set (unit tests).
Renderer& activeRenderer();

// The texture of an asset image (resolved with Director::fullPath), cached per file and
// renderer. A missing or unreadable file gives null and one log line per file.
Ptr<Texture> loadTexture(const std::string& file);

// Forgets every cached texture and which missing files were logged (also the particle
// descriptions read so far).
void clearTextureCache();
// Counts the clears, so that other caches of loaded assets can follow.
unsigned textureCacheGeneration();

}  // namespace eng
