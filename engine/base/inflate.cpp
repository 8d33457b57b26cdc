/*
 * Unpacks a gzip or zlib stream into a string, with zlib in the desktop build and with stb_image
 * in the browser build, where the gzip header is stepped over by hand.
 */
#include "engine/base/inflate.h"

#ifndef __EMSCRIPTEN__
#include <zlib.h>

#include <algorithm>

namespace eng {

std::string inflateBytes(std::string_view in, size_t limit) {
  z_stream zs{};
  if (inflateInit2(&zs, 15 + 32) != Z_OK) return {};  // gzip or zlib header
  std::string out;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(std::min<size_t>(in.size(), 0xFFFFFFFFu));
  char chunk[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(chunk);
    zs.avail_out = sizeof chunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(chunk, sizeof chunk - zs.avail_out);
    // Checked after each block, so out passes the limit by at most 16384 bytes before the
    // unpacking stops.
    if (out.size() > limit) {
      rc = Z_DATA_ERROR;
      break;
    }
    // Spare room in the block with no input left means nothing more can come. A full block may
    // leave output pending, so the loop goes on.
    if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) break;  // truncated input
  }
  inflateEnd(&zs);
  return rc == Z_STREAM_END ? out : std::string();
}

}  // namespace eng
#else
#include <stb/stb_image.h>

#include <cstdlib>

namespace eng {

std::string inflateBytes(std::string_view in, size_t limit) {
  if (in.size() < 2 || in.size() > 0x7FFFFFFF) return {};
  auto b = reinterpret_cast<const unsigned char*>(in.data());
  size_t at = 0;
  bool zlibHeader = true;
  if (b[0] == 0x1F && b[1] == 0x8B) {
    // gzip: a fixed header, optional fields, then raw deflate (the 8-byte trailer is left).
    if (in.size() < 18 || b[2] != 8) return {};
    unsigned flags = b[3];
    at = 10;
    if (flags & 4) {
      if (at + 2 > in.size()) return {};
      // The length is stored low byte first: bytes 5 and 0 move at from 10 to 17.
      at += 2 + (b[at] | (b[at + 1] << 8));
    }
    // Name and comment, each ended by a zero byte that the extra step passes.
    for (unsigned bit : {8u, 16u}) {
      if (!(flags & bit)) continue;
      while (at < in.size() && b[at]) ++at;
      ++at;
    }
    if (flags & 2) at += 2;
    if (at + 8 > in.size()) return {};
    zlibHeader = false;
  }
  int outLen = 0;
  char* out = stbi_zlib_decode_malloc_guesssize_headerflag(
      in.data() + at, static_cast<int>(in.size() - at), 16384, &outLen, zlibHeader ? 1 : 0);
  if (!out) return {};
  std::string result;
  if (outLen >= 0 && static_cast<size_t>(outLen) <= limit) result.assign(out, outLen);
  std::free(out);
  return result;
}

}  // namespace eng
#endif
