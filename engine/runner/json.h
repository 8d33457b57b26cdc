// A small JSON value for the runner: the dump is built as one, printed on one line, and the
// `expect` assertions read paths out of the same value.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng::runner {

class Json {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };

  Json() = default;
  Json(std::nullptr_t) {}
  Json(bool b) : kind_(Kind::Bool), bool_(b) {}
  Json(double n) : kind_(Kind::Number), num_(n) {}
  Json(float n) : kind_(Kind::Number), num_(n) {}
  Json(int n) : kind_(Kind::Number), num_(n) {}
  Json(unsigned n) : kind_(Kind::Number), num_(n) {}
  Json(long n) : kind_(Kind::Number), num_(static_cast<double>(n)) {}
  Json(unsigned long n) : kind_(Kind::Number), num_(static_cast<double>(n)) {}
  Json(const char* s) : kind_(Kind::String), str_(s) {}
  Json(std::string s) : kind_(Kind::String), str_(std::move(s)) {}
  static Json array() {
    Json j;
    j.kind_ = Kind::Array;
    return j;
  }
  static Json object() {
    Json j;
    j.kind_ = Kind::Object;
    return j;
  }

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }
  bool asBool() const { return bool_; }
  double asNumber() const { return num_; }
  const std::string& asString() const { return str_; }
  const std::vector<Json>& items() const { return items_; }
  const std::vector<std::pair<std::string, Json>>& members() const { return members_; }

  // Array: append. Object: add a member (keys are kept in the order they were added).
  Json& push(Json v);
  Json& set(const std::string& key, Json v);
  // Object: add a member whose key is not there yet (keys of a map), without the look-up
  // that makes `set` linear in the number of members.
  Json& add(std::string key, Json v);
  // Object member or null.
  const Json* find(std::string_view key) const;

  // One line, no spaces. Whole numbers print without a fraction, others as the shortest text
  // that reads back as the same float.
  std::string str() const;
  void write(std::string& out) const;

  bool operator==(const Json& o) const;

  // Reads one JSON value (the whole text must be used); nullopt when it is not JSON.
  static std::optional<Json> parse(std::string_view text);

 private:
  Kind kind_ = Kind::Null;
  bool bool_ = false;
  double num_ = 0;
  std::string str_;
  std::vector<Json> items_;
  std::vector<std::pair<std::string, Json>> members_;
};

// "a\"b" with JSON escapes.
void writeJsonString(std::string& out, std::string_view s);

}  // namespace eng::runner
