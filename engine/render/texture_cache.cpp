#include "engine/render/texture_cache.h"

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
  if (auto it = c.textures.find(path); it != c.textures.end()) return it->second;
  Ptr<Texture> texture = renderer.loadImage(path);
  if (!texture) {
    if (c.reported.insert(path).second) log("Missing image: %s", file.c_str());
    return nullptr;  // not cached: a file made later is found then
  }
  c.textures.emplace(path, texture);
  return texture;
}

void clearTextureCache() {
  Cache& c = cache();
  c.textures.clear();
  c.reported.clear();
  c.renderer = nullptr;
  ++c.generation;
}

unsigned textureCacheGeneration() { return cache().generation; }

}  // namespace eng
