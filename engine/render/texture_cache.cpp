#include "engine/render/texture_cache.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>

#include "engine/base/log.h"
#include "engine/director/director.h"
#include "engine/render/null/null_renderer.h"

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define MALLDAY_NO_THREADS 1
#else
#include <condition_variable>
#include <mutex>
#include <thread>
#endif
#if defined(__linux__)
#include <sched.h>
#endif

namespace eng {
namespace {

using Clock = std::chrono::steady_clock;

// An image decoded ahead of time.
struct Job {
  std::string path;  // full path
  std::string file;  // the asset name
  float scale = 1;   // content scale of the set it comes from
  size_t bytes = 0;  // its pixel bytes, from the file's header
  std::optional<ImagePixels> pixels;
  bool held = false;   // waits for the hold to be lifted before the workers see it
  bool taken = false;  // a worker or the main thread is decoding it (or has)
  bool done = false;
};

// What the decoders work in: every decode the cache makes counts the pixel bytes it makes (from
// the file's header) from its start to its end, on whatever thread.
struct DecodeLoad {
  size_t bytes = 0;          // in flight now
  size_t peak = 0;           // the most there ever were
  unsigned long waited = 0;  // times a worker found no room for any image waiting
};

#ifndef MALLDAY_NO_THREADS
// A few threads that decode images in the order they were asked for, within a bound of bytes
// in flight: a worker begins an image only while what the decoders hold with it stays within
// the bound (or while nothing else is decoding), else it begins a later one that fits or waits.
// So several large images asked for ahead decode one after the other rather than side by side.
// A decode the frame needs now (take, decodeNow) never waits for room, and counts too.
class Pool {
 public:
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    work_.notify_all();
    for (auto& t : threads_) t.join();
  }
  void add(const std::shared_ptr<Job>& job) {
    {
      std::lock_guard<std::mutex> lock(m_);
      if (threads_.empty()) start();
      queue_.push_back(job);
    }
    work_.notify_one();
  }
  // The decoded pixels of `job`: decoded here if no worker has begun it, else awaited.
  std::optional<ImagePixels> take(Job& job, TextureCacheStats& stats) {
    std::unique_lock<std::mutex> lock(m_);
    if (!job.taken) {
      job.taken = true;
      lock.unlock();
      ++stats.decodedOnLoad;
      return decodeNow(job.bytes, [&] { return decodeImageFile(job.path); });
    }
    if (!job.done) ++stats.waitedOnLoad;
    done_.wait(lock, [&] { return job.done; });
    return std::move(job.pixels);
  }
  // Runs `decode` (of an image of `pixelBytes`) on this thread at once, counted in flight.
  template <class F>
  auto decodeNow(size_t pixelBytes, F&& decode) -> decltype(decode()) {
    begin(pixelBytes);
    auto result = decode();
    end(pixelBytes);
    return result;
  }
  bool done(const Job& job) {
    std::lock_guard<std::mutex> lock(m_);
    return job.done;
  }
  void waitAll() {
    std::unique_lock<std::mutex> lock(m_);
    done_.wait(lock, [&] { return queue_.empty() && busy_ == 0; });
  }
  void dropQueued() {
    {
      std::lock_guard<std::mutex> lock(m_);
      queue_.clear();
    }
    done_.notify_all();
    work_.notify_all();  // waiting workers see the queue empty
  }
  // No worker begins `job` from now on (one that has begun it finishes, and its pixels go
  // with the last holder of the job).
  void cancel(Job& job) {
    std::lock_guard<std::mutex> lock(m_);
    job.taken = true;
  }
  void setBound(size_t bytes) {
    {
      std::lock_guard<std::mutex> lock(m_);
      bound_ = bytes;
    }
    work_.notify_all();
  }
  DecodeLoad load() {
    std::lock_guard<std::mutex> lock(m_);
    return load_;
  }
  void resetPeak() {
    std::lock_guard<std::mutex> lock(m_);
    load_.peak = load_.bytes;
    load_.waited = 0;
  }

 private:
  static unsigned workers() {
    unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = std::max(1, CPU_COUNT(&set));
#endif
    // One core stays with the frame loop; more than three decoders gain nothing here.
    return std::clamp(cpus - 1, 1u, 3u);
  }
  void start() {
    for (unsigned i = 0; i < workers(); ++i) threads_.emplace_back([this] { run(); });
  }
  void begin(size_t work) {
    std::lock_guard<std::mutex> lock(m_);
    load_.bytes += work;
    load_.peak = std::max(load_.peak, load_.bytes);
  }
  void end(size_t work) {
    {
      std::lock_guard<std::mutex> lock(m_);
      load_.bytes -= work;
    }
    work_.notify_all();  // room for a waiting decode
  }
  // With the lock held: drops the queued jobs the main thread has taken, and finds the first
  // that may begin now (queue_.end() when none may).
  std::deque<std::shared_ptr<Job>>::iterator next() {
    bool dropped = false;
    auto it = queue_.begin();
    while (it != queue_.end()) {
      if ((*it)->taken) {
        it = queue_.erase(it);
        dropped = true;
        continue;
      }
      if (load_.bytes == 0 || load_.bytes + (*it)->bytes <= bound_) break;
      ++it;
    }
    if (dropped) done_.notify_all();
    return it;
  }
  void run() {
    std::unique_lock<std::mutex> lock(m_);
    bool waiting = false;  // the queue holds images that found no room yet
    for (;;) {
      auto it = queue_.end();
      work_.wait(lock, [&] {
        if (stop_) return true;
        it = next();
        if (it != queue_.end()) return true;
        if (queue_.empty()) {
          waiting = false;
        } else if (!waiting) {
          waiting = true;
          ++load_.waited;
        }
        return false;
      });
      if (stop_) return;
      waiting = false;
      std::shared_ptr<Job> job = std::move(*it);
      queue_.erase(it);
      job->taken = true;
      const size_t work = job->bytes;
      load_.bytes += work;
      load_.peak = std::max(load_.peak, load_.bytes);
      ++busy_;
      lock.unlock();
      auto pixels = decodeImageFile(job->path);
      lock.lock();
      job->pixels = std::move(pixels);
      job->done = true;
      load_.bytes -= work;
      --busy_;
      done_.notify_all();
      work_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable work_, done_;
  std::deque<std::shared_ptr<Job>> queue_;
  std::vector<std::thread> threads_;
  int busy_ = 0;
  bool stop_ = false;
  size_t bound_ = kDecodeBound;
  DecodeLoad load_;
};
#else
// No threads: images asked for ahead are decoded by the frames, one at a time.
class Pool {
 public:
  void add(const std::shared_ptr<Job>&) {}
  std::optional<ImagePixels> take(Job& job, TextureCacheStats& stats) {
    if (job.done) return std::move(job.pixels);
    job.taken = true;
    ++stats.decodedOnLoad;
    return decodeNow(job.bytes, [&] { return decodeImageFile(job.path); });
  }
  template <class F>
  auto decodeNow(size_t pixelBytes, F&& decode) -> decltype(decode()) {
    load_.bytes = pixelBytes;
    load_.peak = std::max(load_.peak, pixelBytes);
    auto result = decode();
    load_.bytes = 0;
    return result;
  }
  bool done(Job& job) {
    if (!job.done) {
      job.pixels = decodeNow(job.bytes, [&] { return decodeImageFile(job.path); });
      job.taken = job.done = true;
    }
    return true;
  }
  void waitAll() {}
  void dropQueued() {}
  void cancel(Job& job) { job.taken = true; }
  void setBound(size_t) {}
  DecodeLoad load() { return load_; }
  void resetPeak() { load_ = {}; }

 private:
  DecodeLoad load_;
};
#endif

struct Entry {
  Ptr<Texture> texture;
  unsigned long lastUse = 0;
  // An image of the 2x set: its 1x file ("" for the 1x set, or when there is none), the
  // bytes of its 2x pixels, whether it shows its 1x pixels for the budget, and whether its
  // 2x pixels are being decoded to come back.
  std::string low;
  size_t fullBytes = 0;
  bool lowered = false;
  bool raising = false;
  bool preloaded = false;  // decoded ahead and not asked for yet
};

// A lowered texture's 2x pixels on their way back, and the bytes they add once there.
struct Raise {
  std::string path;
  std::shared_ptr<Job> job;
  size_t extra = 0;
};

struct Cache {
  Renderer* renderer = nullptr;
  std::unordered_map<std::string, Entry> textures;
  // Files that gave no image: remembered for the launch (logged once, never tried again).
  std::set<std::string> reported;
  Ptr<Texture> placeholder;  // the renderer's
  unsigned generation = 0;
  int imageSet = 1;
  int forcedSet = 0;
  // The file each asset name loads from in the image set, by its 1x path.
  struct Source {
    std::string path;
    float scale;
  };
  std::unordered_map<std::string, Source> sources;
  size_t budget = size_t(128) << 20;
  // Text and canvases: not cached, but what the backend holds of them counts in the budget.
  std::vector<std::weak_ptr<Texture>> outside;
  unsigned long clock = 0;
  TextureCacheStats stats;
  // Images on their way, by full path, and in the order they were asked for.
  std::unordered_map<std::string, std::shared_ptr<Job>> coming;
  std::deque<std::shared_ptr<Job>> order;
  size_t comingBytes = 0;      // the pixel bytes of those
  double uploadMsPerByte = 0;  // what uploads have cost, on average (0: none yet)
  std::vector<Raise> raising;
  size_t raisingBytes = 0;   // what those add
  size_t raisingPixels = 0;  // their decoded pixels
  std::vector<std::string>* record = nullptr;
  // Preloads asked for while held: handed to the workers once the hold is lifted.
  bool held = false;
  std::vector<std::shared_ptr<Job>> heldJobs;
  // The list of scene images, read once per asset folder.
  std::string listPath;
  std::map<std::string, std::vector<std::string>> sceneLists;
  // Last: its threads stop before the rest goes.
  Pool pool;
};

Cache& cache() {
  static Cache c;
  return c;
}

// Textures belong to the renderer that made them.
void follow(Cache& c, Renderer& renderer) {
  if (c.renderer == &renderer) return;
  c.textures.clear();
  c.placeholder = nullptr;
  c.outside.clear();
  c.stats.bytes = 0;
  c.raising.clear();
  c.raisingBytes = c.raisingPixels = 0;
  c.renderer = &renderer;
}

// What the backend holds now of the text and canvases counted in the budget.
size_t outsideBytes(Cache& c) {
  std::erase_if(c.outside, [](const std::weak_ptr<Texture>& w) { return w.expired(); });
  size_t bytes = 0;
  for (const auto& w : c.outside)
    if (auto t = w.lock()) bytes += t->heldBytes();
  return bytes;
}

// The part of the budget the cached textures and those on their way may take.
size_t budgetLeft(Cache& c) { return c.budget - std::min(c.budget, outsideBytes(c)); }

bool fits(Cache& c, size_t room) { return c.stats.bytes + room <= budgetLeft(c); }

// Lets go of the least recently used textures nobody else holds until `room` more bytes fit
// under `limit` (by default what the budget leaves beside text and canvases), sparing those
// decoded ahead when asked.
void evict(Cache& c, size_t room = 0, size_t limit = SIZE_MAX, bool sparePreloads = false) {
  limit = std::min(limit, budgetLeft(c));
  if (c.stats.bytes + room <= limit) return;
  std::vector<std::pair<unsigned long, std::string>> idle;
  for (auto& [path, e] : c.textures)
    if (e.texture.use_count() == 1 && !(sparePreloads && e.preloaded))
      idle.emplace_back(e.lastUse, path);
  std::sort(idle.begin(), idle.end());
  for (auto& [use, path] : idle) {
    if (c.stats.bytes + room <= limit) break;
    auto it = c.textures.find(path);
    c.stats.bytes -= it->second.texture->byteSize();
    c.textures.erase(it);
    ++c.stats.evicted;
  }
}

// The bytes on their way beside the cached textures: images asked for ahead and not uploaded
// yet (decoded, being decoded or waiting for a worker) and the 2x pixels of lowered images
// coming back.
size_t ahead(const Cache& c) { return c.comingBytes + c.raisingPixels; }

void notePeaks(Cache& c) {
  c.stats.peakBytes = std::max(c.stats.peakBytes, c.stats.bytes);
  c.stats.peakWithAhead = std::max(c.stats.peakWithAhead, c.stats.bytes + ahead(c));
}

// Keeps what is on its way within what the budget leaves beside the cached textures, so that
// pixels decoded ahead and waiting for the frames never take the whole over it: idle textures
// go first (as when the images were asked for ahead), then the images asked for ahead most
// lately (those a scene may never show: the next scenes'), then the 2x pixels on their way
// back. An image let go here is decoded when asked for, as if it had never been asked for
// ahead. Called whenever the cached textures grow or the budget shrinks, and with the `room`
// an image decoded on the main thread will take, before it begins: its pixels count from then.
void keepAheadInBudget(Cache& c, size_t room = 0) {
  evict(c, ahead(c) + room);
  const size_t budget = budgetLeft(c);
  while (c.stats.bytes + ahead(c) + room > budget && !c.order.empty()) {
    const std::shared_ptr<Job> job = std::move(c.order.back());
    c.order.pop_back();
    auto it = c.coming.find(job->path);
    if (it == c.coming.end() || it->second != job) continue;  // loaded meanwhile
    c.coming.erase(it);
    c.comingBytes -= job->bytes;
    c.pool.cancel(*job);
    ++c.stats.droppedAhead;
  }
  while (c.stats.bytes + ahead(c) + room > budget && !c.raising.empty()) {
    const Raise raise = std::move(c.raising.back());
    c.raising.pop_back();
    c.raisingBytes -= raise.extra;
    c.raisingPixels -= raise.job->bytes;
    c.pool.cancel(*raise.job);
    if (auto it = c.textures.find(raise.path); it != c.textures.end()) it->second.raising = false;
    ++c.stats.droppedAhead;
  }
}

// The file `file` loads from: with the 2x set its 2x image where there is one. Textures are
// cached and preloaded by this path, so the two sets never mix.
const Cache::Source& sourceOf(Cache& c, const std::string& file) {
  const std::string path = Director::get().fullPath(file);
  auto it = c.sources.find(path);
  if (it != c.sources.end()) return it->second;
  Cache::Source source{path, 1};
  if (c.imageSet == 2 && file.front() != '/') {
    std::string two = Director::get().fullPath("2x/" + file);
    std::error_code error;
    if (std::filesystem::is_regular_file(two, error)) source = {std::move(two), 2};
  }
  return c.sources.emplace(path, std::move(source)).first->second;
}

// The RGBA bytes of the image at `path`, from its header (0 when unreadable).
size_t pixelBytesOf(const std::string& path) {
  const auto size = readImageFileSize(path);
  return size ? size_t(size->width) * size_t(size->height) * 4 : 0;
}

Ptr<Texture> scaled(Ptr<Texture> texture, float scale) {
  if (texture && scale != 1) texture->setContentScale(scale);
  return texture;
}

// A texture of the image at `path` that nothing else holds (one to give its pixels away).
Ptr<Texture> freshTexture(Cache& c, Renderer& renderer, const std::string& path, float scale) {
  Ptr<Texture> texture;
  if (renderer.drawsPixels()) {
    if (auto pixels = c.pool.decodeNow(pixelBytesOf(path), [&] { return decodeImageFile(path); }))
      texture = renderer.upload(*pixels, path);
  } else {
    texture = renderer.loadImage(path);
  }
  return texture && texture.use_count() == 1 ? scaled(texture, scale) : nullptr;
}

// Swaps the entry's pixels for those of `other` in place, keeping the byte count.
bool exchange(Cache& c, Renderer& renderer, Entry& e, Texture& other) {
  const size_t before = e.texture->byteSize();
  if (!renderer.exchangePixels(*e.texture, other)) return false;
  c.stats.bytes = c.stats.bytes - before + e.texture->byteSize();
  return true;
}

// Shows a 2x image's 1x pixels in its place.
void lower(Cache& c, Renderer& renderer, Entry& e) {
  Ptr<Texture> low = freshTexture(c, renderer, e.low, 1);
  if (!low || !exchange(c, renderer, e, *low)) {
    e.low.clear();  // no 1x pixels to show: it stays as it is
    return;
  }
  e.lowered = true;
  ++c.stats.lowerings;
}

// Makes room for `room` more bytes: lets go of idle textures, then shows the 2x images in use
// that were drawn longest ago with their 1x pixels: only those the last frame did not draw
// (hidden ones) unless `any`. True when they fit.
bool makeRoom(Cache& c, Renderer& renderer, size_t room, bool any = false) {
  evict(c, room);
  if (fits(c, room)) return true;
  const unsigned long now = Texture::drawClock();
  std::vector<std::tuple<unsigned long, unsigned long, Entry*>> held;
  for (auto& [path, e] : c.textures)
    if (!e.low.empty() && !e.lowered && (any || e.texture->lastDrawn() + 1 < now))
      held.emplace_back(e.texture->lastDrawn(), e.lastUse, &e);
  std::sort(held.begin(), held.end());
  for (auto& [drawn, use, e] : held) {
    if (fits(c, room)) break;
    lower(c, renderer, *e);
  }
  return fits(c, room);
}

void insert(Cache& c, const std::string& path, const Ptr<Texture>& texture, Entry e = {}) {
  e.texture = texture;
  e.lastUse = ++c.clock;
  texture->markDrawn();  // about to be: not the first to lower
  c.textures[path] = std::move(e);
  c.stats.bytes += texture->byteSize();
  ++c.stats.created;
  keepAheadInBudget(c);
  notePeaks(c);
}

// Lowered images drawn in the last frames get their 2x pixels back while the rest stays an
// eighth of the budget under it (idle textures let go for it, not those decoded ahead): so
// coming back never makes another image go down, and a scene that does not fit at 2x
// settles instead of going up and down. Their pixels are decoded on the workers (at once
// where nothing draws pixels).
void startRaises(Cache& c, Renderer& renderer) {
  const unsigned long now = Texture::drawClock();
  std::vector<std::pair<unsigned long, std::pair<const std::string, Entry>*>> wanted;
  for (auto& item : c.textures) {
    const Entry& e = item.second;
    // Held ones only: evict below lets go of idle ones, never of these.
    if (e.lowered && !e.raising && e.texture.use_count() > 1 && e.texture->lastDrawn() + 2 >= now)
      wanted.emplace_back(e.texture->lastDrawn(), &item);
  }
  if (wanted.empty()) return;  // most frames: what text and canvases take is not counted then
  const size_t left = budgetLeft(c), limit = left - left / 8;
  std::sort(wanted.begin(), wanted.end(), [](auto& a, auto& b) { return a.first > b.first; });
  for (auto& [drawn, item] : wanted) {
    Entry& e = item->second;
    const size_t bytes = e.texture->byteSize();
    const size_t extra = e.fullBytes > bytes ? e.fullBytes - bytes : 0;
    // The decoded pixels wait for the frames that swap them in: an eighth of the budget of
    // them on their way at a time.
    if (!c.raising.empty() && c.raisingPixels + e.fullBytes > c.budget / 8) break;
    const size_t pending = c.comingBytes + c.raisingBytes + extra;
    evict(c, pending, limit, true);
    if (c.stats.bytes + pending > limit) continue;
    if (!renderer.drawsPixels()) {
      Ptr<Texture> full = freshTexture(c, renderer, item->first, 2);
      if (full && exchange(c, renderer, e, *full)) {
        e.lowered = false;
        ++c.stats.raisings;
      }
      continue;
    }
    auto job = std::make_shared<Job>();
    job->path = item->first;
    job->scale = 2;
    job->bytes = e.fullBytes;
    e.raising = true;
    c.raisingBytes += extra;
    c.raisingPixels += e.fullBytes;
    c.raising.push_back(Raise{item->first, job, extra});
    c.pool.add(job);
    notePeaks(c);
  }
}

// Swaps in a raised image whose pixels are decoded; false when none was ready.
bool finishRaise(Cache& c, Renderer& renderer) {
  for (auto it = c.raising.begin(); it != c.raising.end(); ++it) {
    if (!c.pool.done(*it->job)) continue;
    const Raise raise = std::move(*it);
    c.raising.erase(it);
    c.raisingBytes -= raise.extra;
    c.raisingPixels -= raise.job->bytes;
    std::optional<ImagePixels> pixels = c.pool.take(*raise.job, c.stats);  // done: no count
    auto found = c.textures.find(raise.path);
    if (found == c.textures.end() || !found->second.raising) return true;  // let go meanwhile
    Entry& e = found->second;
    e.raising = false;
    Ptr<Texture> full = pixels ? scaled(renderer.upload(*pixels, raise.path), 2) : nullptr;
    if (!full) {
      e.fullBytes = 0;  // stays at 1x
      e.lowered = false;
      e.low.clear();
      return true;
    }
    if (fits(c, full->byteSize() - std::min(full->byteSize(), e.texture->byteSize())) &&
        exchange(c, renderer, e, *full)) {
      e.lowered = false;
      ++c.stats.raisings;
      notePeaks(c);
    }
    return true;
  }
  return false;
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
  follow(c, renderer);
  if (c.record) c.record->push_back(file);
  const Cache::Source source = sourceOf(c, file);
  const std::string& path = source.path;
  if (c.reported.count(path)) return nullptr;  // failed before: not decoded again
  if (auto it = c.textures.find(path); it != c.textures.end()) {
    it->second.lastUse = ++c.clock;
    it->second.preloaded = false;
    return it->second.texture;
  }
  Ptr<Texture> texture;
  Entry entry;
  auto coming = c.coming.find(path);
  if (source.scale != 1) {
    // A 2x image that finds no room, even with the hidden images shown with their 1x pixels,
    // comes with its own 1x pixels: a scene starting while the last one still shows gets
    // its 2x pixels on the workers once that one is gone, without decoding on this thread
    // what goes anyway.
    entry.low = Director::get().fullPath(file);
    if (coming != c.coming.end()) {
      entry.fullBytes = coming->second->bytes;
    } else if (const auto size = readImageFileSize(path)) {
      entry.fullBytes = size_t(size->width) * size_t(size->height) * 4;
    }
    if (!makeRoom(c, renderer, entry.fullBytes)) {
      // Room for its 1x pixels, from any image in use if need be.
      makeRoom(c, renderer, entry.fullBytes / 4, true);
      texture = freshTexture(c, renderer, entry.low, 1);
      if (texture) {
        entry.lowered = true;
        ++c.stats.lowerings;
      }
    }
  }
  bool fromJob = false;
  if (coming != c.coming.end()) {
    std::shared_ptr<Job> job = coming->second;
    c.coming.erase(coming);
    c.comingBytes -= job->bytes;
    if (texture) c.pool.cancel(*job);  // came with its 1x pixels: the 2x ones are not wanted
    if (!texture) {
      fromJob = true;
      keepAheadInBudget(c, job->bytes);  // its pixels count from now, should they decode here
      if (auto pixels = c.pool.take(*job, c.stats)) {
        // Until the first frame is on screen, an image goes up when it is first drawn:
        // those the first frame does not show wait until after it.
        texture = scaled(c.held ? renderer.uploadWhenDrawn(std::move(*pixels), path)
                                : renderer.upload(*pixels, path),
                         source.scale);
        if (texture) {
          ++c.stats.preloaded;
          ++c.stats.uploadedOnLoad;
        }
      }
    }
  }
  // Decoded here and now: counted among the decoders' bytes, and its pixels in the budget from
  // the start (idle textures, then images asked for ahead, make room for them first).
  auto loadNow = [&](const std::string& from) {
    if (!renderer.drawsPixels()) return renderer.loadImage(from);
    const size_t bytes = pixelBytesOf(from);
    keepAheadInBudget(c, bytes);
    return c.pool.decodeNow(bytes, [&]() -> Ptr<Texture> {
      if (!c.held) return renderer.loadImage(from);
      // Before the first frame, as those decoded ahead: it goes up when first drawn.
      auto pixels = decodeImageFile(from);
      return pixels ? renderer.uploadWhenDrawn(std::move(*pixels), from) : nullptr;
    });
  };
  if (!texture) {
    if (!fromJob) ++c.stats.decodedOnLoad;
    texture = scaled(loadNow(path), source.scale);
  }
  // A 2x file that does not decode: the 1x image will do.
  if (!texture && source.scale != 1) {
    entry.low.clear();
    texture = loadNow(Director::get().fullPath(file));
  }
  if (!texture) {
    c.reported.insert(path);
    log("Missing image: %s", file.c_str());
    return nullptr;
  }
  insert(c, path, texture, std::move(entry));
  return texture;
}

Ptr<Texture> placeholderTexture() {
  Renderer& renderer = activeRenderer();
  Cache& c = cache();
  follow(c, renderer);
  if (c.placeholder) return c.placeholder;
  // Magenta and white squares of 8 pixels in a dark frame: plainly not a picture of the
  // game's, and large enough to see and to tap.
  constexpr int kSide = kPlaceholderSide, kSquare = 8, kFrame = 2;
  ImagePixels image;
  image.width = image.height = kSide;
  image.opaque = true;
  image.alphaChannel = false;
  image.rgba.resize(static_cast<size_t>(kSide) * kSide * 4);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      uint8_t* p = &image.rgba[(static_cast<size_t>(y) * kSide + x) * 4];
      const bool frame = x < kFrame || y < kFrame || x >= kSide - kFrame || y >= kSide - kFrame;
      const bool magenta = ((x / kSquare) + (y / kSquare)) % 2 == 0;
      p[0] = frame ? 40 : 255;
      p[1] = frame ? 40 : magenta ? 0 : 255;
      p[2] = frame ? 40 : 255;
      p[3] = 255;
    }
  c.placeholder = renderer.uploadImage(image, "");
  return c.placeholder;
}

Ptr<Texture> loadTextureOrPlaceholder(const std::string& file) {
  if (file.empty()) return nullptr;
  if (Ptr<Texture> t = loadTexture(file)) return t;
  return placeholderTexture();
}

void clearTextureCache() {
  Cache& c = cache();
  c.textures.clear();
  c.reported.clear();
  c.placeholder = nullptr;
  c.renderer = nullptr;
  c.coming.clear();
  c.comingBytes = 0;
  c.raising.clear();
  c.raisingBytes = c.raisingPixels = 0;
  c.order.clear();
  c.heldJobs.clear();
  c.pool.dropQueued();
  c.sceneLists.clear();
  c.listPath.clear();
  c.sources.clear();
  c.stats = TextureCacheStats{};
  c.pool.resetPeak();
  ++c.generation;
}

unsigned textureCacheGeneration() { return cache().generation; }

void setImageSet(int scale) {
  Cache& c = cache();
  c.imageSet = scale == 2 ? 2 : 1;
  c.sources.clear();
}

int imageSet() { return cache().imageSet; }

void forceImageSet(int scale) { cache().forcedSet = scale == 1 || scale == 2 ? scale : 0; }

int imageSetFor(Size framePixels, Size design) {
  if (cache().forcedSet) return cache().forcedSet;
  if (!(design.width > 0) || !(design.height > 0)) return 1;
  const float density =
      std::max(framePixels.width / design.width, framePixels.height / design.height);
  return density > 1.5f ? 2 : 1;
}

void setTextureBudget(size_t bytes) {
  Cache& c = cache();
  c.budget = bytes;
  if (c.renderer) makeRoom(c, *c.renderer, 0, true);
  keepAheadInBudget(c);
}

size_t textureBudget() { return cache().budget; }

void countInTextureBudget(const Ptr<Texture>& texture) {
  if (!texture) return;
  Cache& c = cache();
  follow(c, activeRenderer());
  c.outside.push_back(texture);
  keepAheadInBudget(c);
}

void setDecodeBound(size_t bytes) { cache().pool.setBound(bytes); }

TextureCacheStats textureCacheStats() {
  Cache& c = cache();
  TextureCacheStats s = c.stats;
  const DecodeLoad load = c.pool.load();
  s.decodeBytes = load.bytes;
  s.peakDecodeBytes = load.peak;
  s.decodeWaits = load.waited;
  s.textures = c.textures.size();
  s.aheadBytes = ahead(c);
  s.outsideBytes = outsideBytes(c);
  for (const auto& [path, e] : c.textures) {
    if (e.texture->contentScale() >= 2) ++s.twoX;
    if (e.lowered) ++s.lowered;
  }
  return s;
}

namespace {

// Puts the images not cached or on their way already on the workers' queue.
void queue(Cache& c, const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    if (file.empty()) continue;
    const Cache::Source& source = sourceOf(c, file);
    const std::string& path = source.path;
    if (c.textures.count(path) || c.coming.count(path) || c.reported.count(path)) continue;
    // Images decoded ahead fit the budget beside what is cached: room is made by letting
    // go of idle textures, and where there is none the rest loads when asked for.
    const auto size = readImageFileSize(path);
    if (!size) continue;  // loadTexture tells of it
    const size_t bytes = size_t(size->width) * size_t(size->height) * 4;
    evict(c, ahead(c) + bytes);
    if (c.stats.bytes + ahead(c) + bytes > budgetLeft(c)) break;
    auto job = std::make_shared<Job>();
    job->bytes = bytes;
    c.comingBytes += bytes;
    job->path = path;
    job->file = file;
    job->scale = source.scale;
    c.coming.emplace(path, job);
    c.order.push_back(job);
    job->held = c.held;
    if (c.held)
      c.heldJobs.push_back(job);
    else
      c.pool.add(job);
    notePeaks(c);
  }
}

}  // namespace

void preloadTextures(const std::vector<std::string>& files) {
  Renderer& renderer = activeRenderer();
  if (!renderer.drawsPixels()) return;
  Cache& c = cache();
  follow(c, renderer);
  queue(c, files);
}

void preloadLaunchImages() {
  // No renderer yet: the pixels wait on the workers until the window's renderer uploads
  // them (they are not tied to one).
  queue(cache(), sceneImages(kLaunchList));
}

std::vector<std::string> sceneImages(const std::string& scene) {
  Cache& c = cache();
  const std::string path = Director::get().fullPath("preload.txt");
  if (path != c.listPath) {
    c.listPath = path;
    c.sceneLists = readSceneLists(path);
  }
  auto it = c.sceneLists.find(scene);
  return it == c.sceneLists.end() ? std::vector<std::string>{} : it->second;
}

void preloadScene(const std::string& scene) {
  if (!activeRenderer().drawsPixels()) return;
  preloadTextures(sceneImages(scene));
}

void holdPreloads(bool hold) {
  Cache& c = cache();
  c.held = hold;
  if (hold) return;
  // A job the main thread has taken meanwhile is passed over by the workers.
  for (const auto& job : c.heldJobs) {
    job->held = false;
    c.pool.add(job);
  }
  c.heldJobs.clear();
}

void pumpTextureUploads(double milliseconds) {
  Texture::advanceDrawClock();
  Cache& c = cache();
  Renderer& renderer = activeRenderer();
  if (c.renderer != &renderer) return;  // nothing of this renderer's cached yet
  startRaises(c, renderer);
  if (c.order.empty() && c.raising.empty()) return;
  const auto start = Clock::now();
  bool uploaded = false;
  auto spent = [&] {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  auto late = [&] { return uploaded && spent() >= milliseconds; };
  while (!late() && finishRaise(c, renderer)) uploaded = true;
  for (auto it = c.order.begin(); it != c.order.end();) {
    if (late()) break;
    const std::shared_ptr<Job> held = *it;  // outlives its places in the lists
    Job& job = *held;
    auto coming = c.coming.find(job.path);
    if (coming == c.coming.end() || coming->second.get() != &job) {  // loaded meanwhile
      it = c.order.erase(it);
      continue;
    }
    if (job.held || !c.pool.done(job)) {  // (without threads, done() decodes it)
      ++it;
      continue;
    }
    // One that would take the frame over its time waits for a frame of its own.
    if (uploaded && spent() + double(job.bytes) * c.uploadMsPerByte > milliseconds) break;
    std::optional<ImagePixels> pixels = c.pool.take(job, c.stats);
    const auto begun = Clock::now();
    c.coming.erase(coming);
    c.comingBytes -= job.bytes;
    it = c.order.erase(it);
    // One that does not decode is left to loadTexture, which logs it.
    if (!pixels) continue;
    if (Ptr<Texture> texture = scaled(renderer.upload(*pixels, job.path), job.scale)) {
      // What an upload costs here, by its bytes, for the next frames' plans.
      const double took = std::chrono::duration<double, std::milli>(Clock::now() - begun).count();
      if (job.bytes) {
        const double rate = took / double(job.bytes);
        c.uploadMsPerByte = c.uploadMsPerByte > 0 ? 0.8 * c.uploadMsPerByte + 0.2 * rate : rate;
      }
      Entry e;
      e.preloaded = true;
      if (job.scale != 1) {
        e.low = Director::get().fullPath(job.file);
        e.fullBytes = texture->byteSize();
      }
      insert(c, job.path, texture, std::move(e));
      ++c.stats.preloaded;
      uploaded = true;
    }
  }
}

size_t texturesOnTheirWay() { return cache().coming.size(); }

void waitForPreloads() { cache().pool.waitAll(); }

void recordTextureLoads(std::vector<std::string>* files) { cache().record = files; }

}  // namespace eng
