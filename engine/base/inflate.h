// Unpacking gzip- or zlib-compressed bytes (embedded images of particle descriptions).
// Desktop: zlib; browser: stb_image's inflater (the browser build has no zlib; it stops at
// the end of the deflate stream without checking a gzip trailer).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace eng {

// The unpacked bytes of a whole gzip or zlib stream; "" when it is malformed, truncated or
// would unpack to more than `limit` bytes.
std::string inflateBytes(std::string_view in, size_t limit);

}  // namespace eng
