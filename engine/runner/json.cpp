/*
 * Builds, prints, compares and reads JSON values. Writing walks a value recursively and appends to
 * one shared string. Reading goes through Reader, a cursor over the text: its methods consume what
 * they recognise, and a nullopt passes up through the enclosing value calls until parse gives up
 * on the whole text. Elements live in vectors, so a reference or pointer to one is good only until
 * the next is added to the same container.
 */
#include "engine/runner/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/base/number_text.h"

namespace eng::runner {

Json& Json::push(Json v) {
  items_.push_back(std::move(v));
  return items_.back();
}

// An existing key keeps its place and gets the new value; a new key goes to the end.
Json& Json::set(const std::string& key, Json v) {
  for (auto& [k, value] : members_) {
    if (k == key) {
      value = std::move(v);
      return value;
    }
  }
  members_.emplace_back(key, std::move(v));
  return members_.back().second;
}

// Nothing looks for the key here: if it were there already, both members would be printed and find
// would return the first.
Json& Json::add(std::string key, Json v) {
  members_.emplace_back(std::move(key), std::move(v));
  return members_.back().second;
}

const Json* Json::find(std::string_view key) const {
  for (const auto& [k, v] : members_)
    if (k == key) return &v;
  return nullptr;
}

void writeJsonString(std::string& out, std::string_view s) {
  out += '"';
  for (char ch : s) {
    // Unsigned, because a plain char may be negative for UTF-8 bytes above 0x7f, and the test
    // against 0x20 below would then escape them. As it is they pass through unchanged.
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

namespace {
void writeNumber(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[64];
  // Below 1e15 a double holds whole numbers exactly, so 3.0 prints as 3 with nothing lost.
  // Negative zero passes this test as well and would print as -0, hence the check after it.
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", v);
    out += (std::string_view(buf) == "-0") ? "0" : buf;
    return;
  }
  // Engine values are floats: print the shortest text that reads back as the same float
  // when the value is one, else as a double.
  auto f = static_cast<float>(v);
  // The float nearest 0.1 is about 0.10000000149 as a double; printed as a float it is just 0.1.
  out.append(buf, static_cast<double>(f) == v ? writeShortest(buf, f) : writeShortest(buf, v));
}
}  // namespace

void Json::write(std::string& out) const {
  switch (kind_) {
    case Kind::Null:
      out += "null";
      break;
    case Kind::Bool:
      out += bool_ ? "true" : "false";
      break;
    case Kind::Number:
      writeNumber(out, num_);
      break;
    case Kind::String:
      writeJsonString(out, str_);
      break;
    case Kind::Array:
      out += '[';
      for (size_t i = 0; i < items_.size(); ++i) {
        if (i) out += ',';
        items_[i].write(out);
      }
      out += ']';
      break;
    case Kind::Object:
      out += '{';
      for (size_t i = 0; i < members_.size(); ++i) {
        if (i) out += ',';
        writeJsonString(out, members_[i].first);
        out += ':';
        members_[i].second.write(out);
      }
      out += '}';
      break;
  }
}

std::string Json::str() const {
  std::string out;
  write(out);
  return out;
}

bool Json::operator==(const Json& o) const {
  if (kind_ != o.kind_) return false;
  switch (kind_) {
    case Kind::Null:
      return true;
    case Kind::Bool:
      return bool_ == o.bool_;
    case Kind::Number:
      return num_ == o.num_;
    case Kind::String:
      return str_ == o.str_;
    case Kind::Array:
      return items_ == o.items_;
    case Kind::Object:
      // Member order counts: {"a":1,"b":2} differs from the same members the other way round.
      return members_ == o.members_;
  }
  return false;
}

namespace {
struct Reader {
  std::string_view s;
  size_t i = 0;
  int depth = 0;

  void ws() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  }
  bool lit(std::string_view word) {
    // substr stops at the end of the text, so a word cut short does not match. On a mismatch i
    // stays put for the next alternative to try.
    if (s.substr(i, word.size()) != word) return false;
    i += word.size();
    return true;
  }
  std::optional<std::string> string() {
    if (i >= s.size() || s[i] != '"') return std::nullopt;
    ++i;
    std::string out;
    while (i < s.size() && s[i] != '"') {
      char ch = s[i++];
      if (ch != '\\') {
        out += ch;
        continue;
      }
      if (i >= s.size()) return std::nullopt;
      char e = s[i++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          if (i + 4 > s.size()) return std::nullopt;
          unsigned cp = 0;
          auto r = std::from_chars(s.data() + i, s.data() + i + 4, cp, 16);
          // from_chars stops at the first character that is not a hex digit, so this test demands
          // all four.
          if (r.ptr != s.data() + i + 4) return std::nullopt;
          i += 4;
          // Written out as UTF-8: 00e9 is below 0x800 and becomes the two bytes c3 a9, 20ac the
          // three bytes e2 82 ac.
          if (cp < 0x80) {
            out += static_cast<char>(cp);
          } else if (cp < 0x800) {
            out += static_cast<char>(0xc0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3f));
          } else {
            out += static_cast<char>(0xe0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
          }
          break;
        }
        default:
          return std::nullopt;
      }
    }
    if (i >= s.size()) return std::nullopt;
    ++i;
    return out;
  }
  std::optional<Json> value() {
    // Bounds the recursion, and with it the stack, on deeply nested text: the 65th level is
    // refused. The early return leaves depth raised, which does not matter because the whole parse
    // fails with it.
    if (++depth > 64) return std::nullopt;
    ws();
    std::optional<Json> out;
    if (i >= s.size()) {
      out = std::nullopt;
    } else if (lit("null")) {
      out = Json();
    } else if (lit("true")) {
      out = Json(true);
    } else if (lit("false")) {
      out = Json(false);
    } else if (s[i] == '"') {
      if (auto str = string()) out = Json(*str);
    } else if (s[i] == '[') {
      ++i;
      Json arr = Json::array();
      ws();
      if (i < s.size() && s[i] == ']') {
        ++i;
        out = arr;
      } else {
        while (true) {
          auto v = value();
          if (!v) break;
          arr.push(*v);
          ws();
          if (i < s.size() && s[i] == ',') {
            ++i;
            continue;
          }
          if (i < s.size() && s[i] == ']') {
            ++i;
            // A non-empty array succeeds only here; the other ways out of the loop leave out
            // empty, which means failure.
            out = arr;
          }
          break;
        }
      }
    } else if (s[i] == '{') {
      ++i;
      Json obj = Json::object();
      ws();
      if (i < s.size() && s[i] == '}') {
        ++i;
        out = obj;
      } else {
        while (true) {
          ws();
          auto key = string();
          if (!key) break;
          ws();
          if (i >= s.size() || s[i] != ':') break;
          ++i;
          auto v = value();
          if (!v) break;
          // A repeated key overwrites: {"a":1,"a":2} gives one member with value 2.
          obj.set(*key, *v);
          ws();
          if (i < s.size() && s[i] == ',') {
            ++i;
            continue;
          }
          if (i < s.size() && s[i] == '}') {
            ++i;
            out = obj;
          }
          break;
        }
      }
    } else {
      double d = 0;
      const char* end = readDouble(s.data() + i, s.data() + s.size(), d);
      // What is left must be a number. An end that has not moved means none was read; a value that
      // is not finite is refused as well.
      if (end != s.data() + i && std::isfinite(d)) {
        i = static_cast<size_t>(end - s.data());
        out = Json(d);
      }
    }
    --depth;
    return out;
  }
};
}  // namespace

std::optional<Json> Json::parse(std::string_view text) {
  Reader r{text};
  auto v = r.value();
  if (!v) return std::nullopt;
  r.ws();
  // Rejects leftovers: in "1 2" the value ends after the 1, and the 2 is still unread.
  if (r.i != text.size()) return std::nullopt;
  return v;
}

}  // namespace eng::runner
