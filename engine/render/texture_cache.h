// Images by asset name, loaded once through the active renderer, kept within a memory
// budget, and decoded ahead of time on worker threads.
//
//   auto tex = eng::loadTexture("KOV_MS_play.png");   // null (and one log line) if missing
//   eng::setImageSet(eng::imageSetFor(frame, design)); // at launch: 2 on a dense screen
//   eng::preloadTextures({"SV_BG.png", "SV_Character_Body.png"});  // decoded meanwhile
//   eng::preloadScene("KOV_Spa_View");   // the images that scene shows at its start
//
// Budget: the pixel bytes of the cached textures (Texture::byteSize) are kept under
// textureBudget() by letting go of the least recently used textures that no node holds any
// more. When the textures in use still do not fit, images of the 2x set show their 1x
// pixels in their place, those drawn longest ago first (the same Texture: its design size,
// and so every node, box and dump, stays), and a 2x image loaded then comes with its 1x
// pixels; they get their 2x pixels back, decoded on the workers, once they fit an eighth of
// the budget under it and are drawn. What is still over (the 1x set, 1x images) stays
// whatever it costs. Text and canvases are not cached, but what the backend holds of them
// while they live counts (countInTextureBudget): the cached textures take what they leave.
//
// Preloading: images are decoded on a small pool of worker threads (none in builds without
// threads: there the frames decode them one by one) and uploaded on the main thread a few
// milliseconds a frame (pumpTextureUploads, called by the director). loadTexture of an image
// on its way waits for it or decodes it at once; it never gives another answer than without
// preloading. A renderer that draws no pixels (headless, null) decodes nothing ahead. The
// pixels on their way take only what the budget leaves beside the cached textures: as those
// grow, the images asked for ahead most lately are let go again (and decoded when asked for).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "engine/base/scene_lists.h"
#include "engine/render/renderer.h"

namespace eng {

// The director's renderer, or a null (headless) one while none is set (unit tests).
Renderer& activeRenderer();

// The texture of an asset image (resolved with Director::fullPath), cached per file and
// renderer. A missing or unreadable file gives null and one log line per file; the failure
// is remembered until clearTextureCache (the file is not read again).
Ptr<Texture> loadTexture(const std::string& file);
// The same, but a missing or unreadable image gives the placeholder: what a sprite or a
// button shows, so that it keeps a size to see and to tap.
Ptr<Texture> loadTextureOrPlaceholder(const std::string& file);
// A kPlaceholderSide-square checkerboard of magenta and white, one per renderer.
constexpr int kPlaceholderSide = 64;
Ptr<Texture> placeholderTexture();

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
// descriptions read so far), and drops the images on their way.
void clearTextureCache();
// Counts the clears, so that other caches of loaded assets can follow.
unsigned textureCacheGeneration();

// The budget in bytes (default 128 MB).
void setTextureBudget(size_t bytes);
size_t textureBudget();
// Counts what the backend holds of `texture` (text, a canvas: made by the renderer, not
// loaded) in the budget for as long as it lives; idle cached textures and images on their way
// make room for it at once.
//
//   texture_ = activeRenderer().createCanvas(w, h);
//   countInTextureBudget(texture_);
void countInTextureBudget(const Ptr<Texture>& texture);

// The pixel bytes the image decoders may make at once (default kDecodeBound), counted from the
// header before each decode begins: an image asked for ahead waits on its worker while the
// decodes in flight leave it no room (a later one that fits begins meanwhile), and one larger
// than the bound decodes alone, so that large images asked for ahead decode one after the
// other. A load the frame needs now never waits for room, and is counted too.
constexpr size_t kDecodeBound = size_t(24) << 20;
void setDecodeBound(size_t bytes);

struct TextureCacheStats {
  size_t textures = 0;   // cached now
  size_t bytes = 0;      // their pixel bytes
  size_t peakBytes = 0;  // the most there ever were
  // Pixel bytes on their way beside those: images asked for ahead and not uploaded yet
  // (decoded, or to be), and the 2x pixels of lowered images coming back. Kept within what
  // the budget leaves beside the cached textures; the most of the two together.
  size_t aheadBytes = 0;
  size_t peakWithAhead = 0;
  // What the backend holds now of the text and canvases counted in the budget.
  size_t outsideBytes = 0;
  // Images asked for ahead (or 2x pixels coming back) let go before they were uploaded,
  // when the cached textures grew into their room.
  unsigned long droppedAhead = 0;
  unsigned long created = 0;    // textures made by loading (not cache hits)
  unsigned long evicted = 0;    // let go for the budget
  unsigned long preloaded = 0;  // made from pixels decoded ahead
  // Loads that decoded their image on the calling thread (none was on its way, or no
  // worker had begun it), and loads that waited for a worker to finish one.
  unsigned long decodedOnLoad = 0;
  unsigned long waitedOnLoad = 0;
  // Loads that uploaded an image decoded ahead themselves (the frames had not yet).
  unsigned long uploadedOnLoad = 0;
  // The pixel bytes being decoded now and the most at once (see setDecodeBound), and the times
  // a worker found images waiting for it and no room to begin any.
  size_t decodeBytes = 0;
  size_t peakDecodeBytes = 0;
  unsigned long decodeWaits = 0;
  size_t twoX = 0;              // cached now showing 2x pixels
  size_t lowered = 0;           // cached now showing their 1x pixels for the budget
  unsigned long lowerings = 0;  // times a 2x image went to (or came with) its 1x pixels
  unsigned long raisings = 0;   // times one got its 2x pixels back
};
TextureCacheStats textureCacheStats();

// Decodes these asset images ahead of time (those not cached or on their way already).
void preloadTextures(const std::vector<std::string>& files);
// The images scene class `scene` loads at its start, from the list "preload.txt" in the
// asset folder (lines "CLASS<tab>IMAGE<tab>IMAGE...", written by `mallday
// --write-preload-list`; image names may hold spaces).
void preloadScene(const std::string& scene);
// The images of that list for `scene` (empty for a scene it does not name).
std::vector<std::string> sceneImages(const std::string& scene);
// Its line kLaunchList (engine/base/scene_lists.h) holds the images the application loads
// while it launches.
// Decodes those ahead, before any renderer is there: the window calls it before it opens,
// so that the first screen's images decode while the window and its renderer are made.
void preloadLaunchImages();
// While held, images asked for ahead wait for their decoding until the hold is lifted (a
// load of one decodes it at once, as ever); those asked for before it go on. The window
// holds them from its launch until the first frame is on screen, so that decoding what the
// next scenes show does not take cores and memory from the first frame.
void holdPreloads(bool hold);
// Counts a frame, starts giving lowered 2x images drawn lately their 2x pixels back where
// they fit, and uploads images decoded ahead (and swaps in those 2x pixels) until
// `milliseconds` of main-thread time are spent (at least one when any is ready). Main thread
// only; once a frame (the director).
void pumpTextureUploads(double milliseconds);
// Images asked for ahead and not yet uploaded.
size_t texturesOnTheirWay();
// Waits until every image asked for ahead is decoded (benchmarks and tests).
void waitForPreloads();

// Every asset file loadTexture is asked for from now on is appended to `files` (null:
// stop). The list of scene images is written this way.
void recordTextureLoads(std::vector<std::string>* files);

}  // namespace eng
