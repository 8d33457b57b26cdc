// The implementations of the stb single-file libraries the browser build adds to the
// engine's (Debian's libstb-dev): PNG writing for screenshots, TrueType glyphs.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
