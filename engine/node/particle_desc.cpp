// Reader of particle descriptions: a plist dictionary of <key> and value elements. The text
// comes from asset files, so the reader checks every bound and never throws: whatever it
// cannot read is skipped and the field keeps its default.
#include "engine/node/particle_desc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "engine/base/inflate.h"
#include "engine/base/number_text.h"

namespace eng {
namespace {

// More would only be a malformed or hostile file; the game's effects use a few hundred.
constexpr int kMaxParticles = 10000;
// Upper bound of an inflated embedded image.
constexpr size_t kMaxImageBytes = 32u << 20;

// A forward-only pull scanner: call enterDict once, then next until it returns false. All methods
// share the cursor pos_, and each tag is consumed as it is read, so nothing can be read twice. The
// reader holds only a view, so the plist text must outlive it; the strings handed out by next are
// copies.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  // Moves past the opening tag of the first top-level dictionary.
  bool enterDict() {
    // Tags before the dictionary, such as the outer plist element, are read and passed over until
    // an opening dict appears. A self-closing dict has no contents and gives false, which
    // parseParticleDesc reports as no description at all.
    for (;;) {
      size_t lt = s_.find('<', pos_);
      if (lt == std::string_view::npos) return false;
      pos_ = lt;
      if (skipSpecial()) continue;
      Tag t;
      if (!readTag(t)) return false;
      if (t.name == "dict" && !t.closing) return !t.selfClosing;
    }
  }

  struct Value {
    std::string kind;  // element name: real, integer, string, true, false, ...
    std::string text;  // decoded content of a simple element
  };

  // The next key and its value. False at the end of the dictionary or on malformed text.
  bool next(std::string& key, Value& value) {
    // The closing dict tag ends the walk here just as broken text does, so the caller cannot tell
    // the two apart.
    Tag t;
    if (!nextTag(t) || t.closing || t.name != "key") return false;
    if (t.selfClosing) {
      key.clear();
    } else if (!readText("key", key)) {
      return false;
    }
    if (!nextTag(t) || t.closing) return false;
    value.kind = std::string(t.name);
    value.text.clear();
    if (t.selfClosing) return true;
    // A container is consumed whole, so the keys inside it are never mistaken for keys of the
    // outer dictionary. Its kind is set and its text stays empty, which makes number() refuse it.
    if (t.name == "dict" || t.name == "array") return skipNested(t.name);
    return readText(t.name, value.text);
  }

 private:
  // The name is a view into the source text, not a copy.
  struct Tag {
    std::string_view name;
    bool closing = false, selfClosing = false;
  };

  // Skips comments, processing instructions and declarations at pos_ ('<' there).
  bool skipSpecial() {
    // The comment opener must be tested before the plain declaration, because a comment may hold a
    // '>' that would otherwise end it early.
    auto rest = s_.substr(pos_);
    std::string_view end;
    if (rest.starts_with("<!--"))
      end = "-->";
    else if (rest.starts_with("<?"))
      end = "?>";
    else if (rest.starts_with("<!"))
      end = ">";
    else
      return false;
    size_t e = s_.find(end, pos_ + 2);
    // An unterminated construct moves the cursor to the end of the text, so the caller's next
    // search for '<' fails and its loop stops.
    pos_ = e == std::string_view::npos ? s_.size() : e + end.size();
    return true;
  }

  // Reads the tag at pos_ ('<' there).
  bool readTag(Tag& t) {
    size_t gt = s_.find('>', pos_);
    if (gt == std::string_view::npos) return false;
    std::string_view inner = s_.substr(pos_ + 1, gt - pos_ - 1);
    pos_ = gt + 1;
    // Callers reuse one Tag for several reads, so flags left from the previous tag must be
    // cleared.
    t = Tag{};
    if (!inner.empty() && inner.front() == '/') {
      t.closing = true;
      inner.remove_prefix(1);
    }
    if (!inner.empty() && inner.back() == '/') {
      t.selfClosing = true;
      inner.remove_suffix(1);
    }
    // The name ends at the first whitespace, which cuts off attributes: plist version="1.0" gives
    // plist. The slash of a self-closing tag is already gone, so "true /" gives true.
    size_t n = 0;
    while (n < inner.size() && !isSpace(inner[n])) ++n;
    t.name = inner.substr(0, n);
    return !t.name.empty();
  }

  bool nextTag(Tag& t) {
    for (;;) {
      size_t lt = s_.find('<', pos_);
      if (lt == std::string_view::npos) return false;
      pos_ = lt;
      if (skipSpecial()) continue;
      return readTag(t);
    }
  }

  // Text up to the closing tag of `name`, with entities decoded.
  bool readText(std::string_view name, std::string& out) {
    // Only plain text may stand between the tags. The first '<' must begin the matching closing
    // tag; a comment or a child element there makes the read fail, and next then ends the walk.
    size_t lt = s_.find('<', pos_);
    if (lt == std::string_view::npos) return false;
    out = decodeEntities(s_.substr(pos_, lt - pos_));
    pos_ = lt;
    Tag t;
    return readTag(t) && t.closing && t.name == name;
  }

  // The opening tag has already been read, so depth starts at 1. Only tags of the same name count:
  // for an array holding one inner array, depth goes 1, 2, 1, 0. Self-closing ones neither open
  // nor close a level. Text that ends before depth reaches 0 gives false.
  bool skipNested(std::string_view name) {
    int depth = 1;
    Tag t;
    while (depth > 0) {
      if (!nextTag(t)) return false;
      if (t.name != name || t.selfClosing) continue;
      depth += t.closing ? -1 : 1;
    }
    return true;
  }

  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  static std::string decodeEntities(std::string_view in) {
    std::string out;
    // Decoding never lengthens the text, so one reservation is enough.
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
      if (in[i] != '&') {
        out += in[i];
        continue;
      }
      size_t semi = in.find(';', i);
      // An ampersand with no semicolon within ten characters is ordinary text and is kept as it
      // stands.
      if (semi == std::string_view::npos || semi - i > 10) {
        out += in[i];
        continue;
      }
      std::string_view e = in.substr(i + 1, semi - i - 1);
      if (e == "lt")
        out += '<';
      else if (e == "gt")
        out += '>';
      else if (e == "amp")
        out += '&';
      else if (e == "quot")
        out += '"';
      else if (e == "apos")
        out += '\'';
      else if (e.size() > 1 && e[0] == '#' && e.size() < 8) {
        unsigned code = 0;
        bool hex = e[1] == 'x' || e[1] == 'X';
        auto digits = e.substr(hex ? 2 : 1);
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        // The digits must be used up completely, so "&#12a;" is not decoded. On refusal only the
        // ampersand is emitted and the loop copies the rest, leaving the text as written.
        if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || code == 0 ||
            code > 0x10FFFF) {
          out += in[i];
          continue;
        }
        appendUtf8(out, code);
      } else {
        out += in[i];
        continue;
      }
      // Jumps to the semicolon, which the loop increment then passes. Decoded output is not
      // scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
      i = semi;
    }
    return out;
  }

  // The lead byte tells the sequence length and each following byte carries six bits. For example
  // 0x20AC takes the three-byte branch and gives E2 82 AC.
  static void appendUtf8(std::string& out, unsigned c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  std::string_view s_;
  size_t pos_ = 0;
};

// The result is a view into the same characters, empty when the input is all whitespace.
std::string_view trim(std::string_view s) {
  while (!s.empty() &&
         (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// A finite number from the value's text (<real>, <integer>, or a number in a <string>);
// <true/> and <false/> read as 1 and 0.
std::optional<double> number(const Reader::Value& v) {
  if (v.kind == "true") return 1.0;
  if (v.kind == "false") return 0.0;
  if (v.kind != "real" && v.kind != "integer" && v.kind != "string") return std::nullopt;
  std::string_view t = trim(v.text);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double d = 0;
  // A returned pointer equal to the start means that no number was read. Infinity and NaN must be
  // stopped here, because std::clamp lets NaN through and converting it to an integer is
  // undefined.
  if (readDouble(t.data(), t.data() + t.size(), d) == t.data() || !std::isfinite(d))
    return std::nullopt;
  return d;
}

using Setter = std::function<void(ParticleDesc&, double)>;

// Builds a setter bound to one member. Clamping comes before the cast because a double outside the
// target's range makes the conversion undefined; 2e9 still fits a 32-bit int. Fractions are cut,
// so 770.9 stores 770.
template <class T>
Setter field(T ParticleDesc::*member) {
  return [member](ParticleDesc& d, double v) {
    if constexpr (std::is_same_v<T, float>) {
      d.*member = static_cast<float>(std::clamp(v, -1e30, 1e30));
    } else {
      d.*member = static_cast<T>(std::clamp(v, -2e9, 2e9));
    }
  };
}

Setter colorField(Color4F ParticleDesc::*member, float Color4F::*channel) {
  return [member, channel](ParticleDesc& d, double v) {
    (d.*member).*channel = static_cast<float>(std::clamp(v, -1e3, 1e3));
  };
}

// The table is built on the first call and shared by all later ones, so the returned reference
// stays valid. Keys must match exactly, including case.
const std::unordered_map<std::string, Setter>& setters() {
  static const std::unordered_map<std::string, Setter> m = [] {
    using D = ParticleDesc;
    std::unordered_map<std::string, Setter> s{
        {"maxParticles",
         [](D& d, double v) {
           // A negative count becomes 0 and 25000 becomes 10000.
           d.maxParticles = static_cast<int>(std::clamp(v, 0.0, double(kMaxParticles)));
         }},
        {"emitterType",
         [](D& d, double v) { d.emitterType = v == 1 ? D::Emitter::Radial : D::Emitter::Gravity; }},
        {"duration", field(&D::duration)},
        {"emissionRate", field(&D::emissionRate)},
        {"particleLifespan", field(&D::particleLifespan)},
        {"particleLifespanVariance", field(&D::particleLifespanVariance)},
        {"angle", field(&D::angle)},
        {"angleVariance", field(&D::angleVariance)},
        {"speed", field(&D::speed)},
        {"speedVariance", field(&D::speedVariance)},
        {"gravityx",
         [](D& d, double v) { d.gravity.x = static_cast<float>(std::clamp(v, -1e9, 1e9)); }},
        {"gravityy",
         [](D& d, double v) { d.gravity.y = static_cast<float>(std::clamp(v, -1e9, 1e9)); }},
        {"radialAcceleration", field(&D::radialAcceleration)},
        {"radialAccelVariance", field(&D::radialAccelVariance)},
        {"tangentialAcceleration", field(&D::tangentialAcceleration)},
        {"tangentialAccelVariance", field(&D::tangentialAccelVariance)},
        {"sourcePositionVariancex",
         [](D& d, double v) {
           d.sourcePositionVariance.x = static_cast<float>(std::clamp(v, -1e9, 1e9));
         }},
        {"sourcePositionVariancey",
         [](D& d, double v) {
           d.sourcePositionVariance.y = static_cast<float>(std::clamp(v, -1e9, 1e9));
         }},
        {"maxRadius", field(&D::maxRadius)},
        {"maxRadiusVariance", field(&D::maxRadiusVariance)},
        {"minRadius", field(&D::minRadius)},
        {"minRadiusVariance", field(&D::minRadiusVariance)},
        {"rotatePerSecond", field(&D::rotatePerSecond)},
        {"rotatePerSecondVariance", field(&D::rotatePerSecondVariance)},
        {"startParticleSize", field(&D::startParticleSize)},
        {"startParticleSizeVariance", field(&D::startParticleSizeVariance)},
        {"finishParticleSize", field(&D::finishParticleSize)},
        {"finishParticleSizeVariance", field(&D::finishParticleSizeVariance)},
        {"rotationStart", field(&D::rotationStart)},
        {"rotationStartVariance", field(&D::rotationStartVariance)},
        {"rotationEnd", field(&D::rotationEnd)},
        {"rotationEndVariance", field(&D::rotationEndVariance)},
        {"blendFuncSource", field(&D::blendFuncSource)},
        {"blendFuncDestination", field(&D::blendFuncDestination)},
    };
    const std::pair<const char*, Color4F D::*> colors[] = {
        {"startColor", &D::startColor},
        {"startColorVariance", &D::startColorVariance},
        {"finishColor", &D::finishColor},
        {"finishColorVariance", &D::finishColorVariance},
    };
    const std::pair<const char*, float Color4F::*> channels[] = {{"Red", &Color4F::r},
                                                                 {"Green", &Color4F::g},
                                                                 {"Blue", &Color4F::b},
                                                                 {"Alpha", &Color4F::a}};
    // Joins each colour name with each channel name, such as startColor and Red to startColorRed,
    // which adds sixteen keys.
    for (auto& [name, member] : colors)
      for (auto& [channel, ptr] : channels)
        s.emplace(std::string(name) + channel, colorField(member, ptr));
    return s;
  }();
  return m;
}

// Accepts both the standard and the URL-safe alphabet. The -1 marks a character that carries no
// data.
int base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

std::string decodeBase64(std::string_view in) {
  std::string out;
  out.reserve(in.size() / 4 * 3);
  // Each character adds six bits and a byte is taken from the top once eight are waiting. For
  // "TW", 19 and 22 give 1238 with 12 bits; shifted right by 4 that is 77, 'M', and 4 bits remain.
  // Older bits may overflow out of the buffer, since they have already been written. Leftover bits
  // at the end are dropped.
  unsigned buffer = 0;
  int bits = 0;
  for (unsigned char c : in) {
    if (c == '=') break;
    int v = base64Value(c);
    if (v < 0) continue;  // line breaks and other noise
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

bool looksCompressed(std::string_view b) {
  if (b.size() < 2) return false;
  auto b0 = static_cast<unsigned char>(b[0]), b1 = static_cast<unsigned char>(b[1]);
  if (b0 == 0x1F && b1 == 0x8B) return true;              // gzip
  // A zlib header has 8 (deflate) in its low nibble and is a multiple of 31 as a big-endian pair:
  // 0x789C is 30876, or 31 times 996. A plain PNG begins with 0x89, whose low nibble is 9, so it
  // is not taken for compressed data.
  return (b0 & 0x0F) == 8 && ((b0 << 8) | b1) % 31 == 0;  // zlib
}

}  // namespace

std::optional<ParticleDesc> parseParticleDesc(std::string_view plistText) {
  Reader r(plistText);
  if (!r.enterDict()) return std::nullopt;
  ParticleDesc d;
  std::string key;
  Reader::Value value;
  const auto& set = setters();
  // Whatever ends the loop, the fields set so far are kept, so a file cut off midway still yields
  // a description. When a numeric key occurs twice, the later readable value wins.
  while (r.next(key, value)) {
    // The two texture keys hold text, so they are handled before the table of numeric setters.
    if (key == "textureFileName") {
      if (value.kind == "string") d.textureFileName = std::string(trim(value.text));
      continue;
    }
    if (key == "textureImageData") {
      // Stored untrimmed, since decodeBase64 skips whitespace itself.
      if (value.kind == "string") d.textureImageData = value.text;
      continue;
    }
    auto it = set.find(key);
    if (it == set.end()) continue;
    if (auto v = number(value)) it->second(d, *v);
  }
  return d;
}

std::string decodeEmbeddedImage(std::string_view textureImageData) {
  std::string bytes = decodeBase64(textureImageData);
  // The inflated size is capped because a small compressed input can expand enormously. Data
  // without a compression header is returned just as decoded.
  if (looksCompressed(bytes)) return inflateBytes(bytes, kMaxImageBytes);
  return bytes;
}

}  // namespace eng
