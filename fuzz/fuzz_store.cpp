// The key-value store's file may be anything a crash, a full disk or another program left:
// every good line is read, what it reads survives a write and a read back, and a file with
// bad lines is first kept whole as <path>.bad.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/base/log.h"
#include "engine/store/store.h"

namespace {

std::string scratchPath() {
  // Memory-backed when there is such a folder: every run writes and syncs the file twice.
  const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(dir) + "/mallday-fuzz-store-" + std::to_string(::getpid()) + ".txt";
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    eng::setLogEcho(false);
    return scratchPath();
  }();
  if (size > eng::KeyValueStore::kMaxBytes) return 0;  // refused whole, and kept
  writeFile(path, data, size);
  eng::KeyValueStore first(path);
  const auto read = first.values();
  const bool bad = first.fileState() == eng::KeyValueStore::FileState::BadLines;
  first.setBool("FIRST_TIME", true);
  if (!first.flush()) std::abort();
  if (bad) {
    std::FILE* f = std::fopen((path + ".bad").c_str(), "rb");
    if (!f) std::abort();
    std::string copy(size + 1, '\0');
    copy.resize(std::fread(copy.data(), 1, copy.size(), f));
    std::fclose(f);
    if (copy != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
    std::remove((path + ".bad").c_str());
  }

  auto expected = read;
  expected["FIRST_TIME"] = true;
  eng::KeyValueStore second(path);
  if (second.values() != expected) {
    std::fprintf(stderr, "store: %zu values written, %zu read back\n", expected.size(),
                 second.values().size());
    std::abort();
  }
  std::remove(path.c_str());
  eng::takeLogLines();
  return 0;
}
