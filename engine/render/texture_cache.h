// Images by asset name, loaded once through the active renderer.
//
//   auto tex = eng::loadTexture("KOV_MS_play.png");   // null (and one log line) if missing
//   eng::setImageSet(eng::imageSetFor(frame, design)); // at launch: 2 on a dense screen
#pragma once
#include <string>

#include "engine/render/renderer.h"

namespace eng {

// The director's renderer, or a null (headless) one while none is set (unit tests).
Renderer& activeRenderer();

// The texture of an asset image (resolved with Director::fullPath), cached per file and
// renderer. A missing or unreadable file gives null and one log line per file.
Ptr<Texture> loadTexture(const std::string& file);

// The image set: 1 loads NAME from the asset folder; 2 loads 2x/NAME (the same picture at
// twice the pixels a side, content scale 2) where it exists, else NAME. Set once at launch,
// before the first image loads; other values count as 1.
void setImageSet(int scale);
int imageSet();
// The set a frame needs: 2 when the design space is drawn at more than 1.5 pixels a unit
// along either axis, else 1; the forced set instead when there is one.
int imageSetFor(Size framePixels, Size design);
// Makes imageSetFor answer `scale` (1 or 2) whatever the frame (the command line's
// --image-set); 0 lifts it.
void forceImageSet(int scale);

// Forgets every cached texture and which missing files were logged (also the particle
// descriptions read so far).
void clearTextureCache();
// Counts the clears, so that other caches of loaded assets can follow.
unsigned textureCacheGeneration();

}  // namespace eng
