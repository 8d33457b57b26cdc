#include "engine/render/texture_cache.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "engine/base/log.h"
#include "engine/director/director.h"
#include "engine/render/null/null_renderer.h"

namespace eng {
namespace {

struct Cache {
  Renderer* renderer = nullptr;
  std::unordered_map<std::string, Ptr<Texture>> textures;
  std::set<std::string> reported;
  unsigned generation = 0;
  int imageSet = 1;
  int forcedSet = 0;
};

Cache& cache() {
  static Cache c;
  return c;
}

}  // namespace

Renderer& activeRenderer() {
  if (Renderer* r = Director::get().getRenderer()) return *r;
  static NullRenderer fallback;
  return fallback;
}

Ptr<Texture> loadTexture(const std::string& file) {
  if (file.empty()) return nullptr;
  Renderer& renderer = activeRenderer();
  Cache& c = cache();
  if (c.renderer != &renderer) {  // textures belong to the renderer that made them
    c.textures.clear();
    c.renderer = &renderer;
  }
  const std::string path = Director::get().fullPath(file);
  // Cached per set: a launch that picks the other set does not get the first one's images.
  const std::string key = c.imageSet == 2 ? "2x:" + path : path;
  if (auto it = c.textures.find(key); it != c.textures.end()) return it->second;
  Ptr<Texture> texture;
  if (c.imageSet == 2 && file.front() != '/') {
    texture = renderer.loadImage(Director::get().fullPath("2x/" + file));
    if (texture) texture->setContentScale(2);
  }
  if (!texture) texture = renderer.loadImage(path);
  if (!texture) {
    if (c.reported.insert(path).second) log("Missing image: %s", file.c_str());
    return nullptr;  // not cached: a file made later is found then
  }
  c.textures.emplace(key, texture);
  return texture;
}

void clearTextureCache() {
  Cache& c = cache();
  c.textures.clear();
  c.reported.clear();
  c.renderer = nullptr;
  ++c.generation;
}

void setImageSet(int scale) { cache().imageSet = scale == 2 ? 2 : 1; }

int imageSet() { return cache().imageSet; }

void forceImageSet(int scale) { cache().forcedSet = scale == 1 || scale == 2 ? scale : 0; }

int imageSetFor(Size framePixels, Size design) {
  if (cache().forcedSet) return cache().forcedSet;
  if (!(design.width > 0) || !(design.height > 0)) return 1;
  const float density =
      std::max(framePixels.width / design.width, framePixels.height / design.height);
  return density > 1.5f ? 2 : 1;
}

unsigned textureCacheGeneration() { return cache().generation; }

}  // namespace eng
