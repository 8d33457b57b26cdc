/*
 * Turns script text into checked commands. parseLine splits a line into words, looks the command
 * up in a table of argument counts and kinds, converts the numbers, then applies limits and parses
 * selectors or expectations. As much as possible is refused here, because the runner uses the
 * results without testing them again. Selectors are checked here but stay text in the command, and
 * are parsed again each time they are used.
 */
#include "engine/runner/script.h"

#include <charconv>
#include <cmath>

#include "engine/base/number_text.h"

namespace eng::runner {

namespace {

// Longest run a single command may ask for: 4.6 hours of game time.
constexpr double kMaxFrames = 1e6;
// Touch ids a script may use: the first finger is 0 (the default), a second one 1, ...
constexpr int kMaxFinger = 9;

// The whole word must be a finite number: "12px", "inf" and a lone "+" are refused. A leading '+'
// is stepped over before readDouble sees the text.
bool toNumber(const std::string& word, double& out) {
  if (word.empty()) return false;
  const char* begin = word.data();
  if (*begin == '+') ++begin;
  const char* end = word.data() + word.size();
  return begin != end && readDouble(begin, end, out) == end && std::isfinite(out);
}

// One row per command. kinds needs a letter for each of the maxArgs positions, since parseLine
// indexes it by argument.
struct Shape {
  std::string_view name;
  size_t minArgs, maxArgs;
  // Which arguments are numbers: 'n' any number, 'p' >= 0, 'i' whole >= 0, '.' not a number.
  std::string_view kinds;
};

// A new command needs a row here as well as a branch in Runner::execute. The fifth argument of
// expect is reached by "node SELECTOR FIELD OP VALUE".
constexpr Shape kShapes[] = {
    {"wait", 1, 1, "p"},       {"frames", 1, 1, "i"},     {"down", 2, 3, "nni"},
    {"move", 2, 3, "nni"},     {"up", 2, 3, "nni"},       {"cancel", 0, 1, "i"},
    {"tap", 2, 2, "nn"},       {"drag", 4, 5, "nnnnp"},   {"tapnode", 1, 1, "."},
    {"dragnode", 2, 3, "..p"}, {"dragto", 3, 4, ".nnp"},  {"key", 1, 1, "."},
    {"background", 0, 0, ""},  {"foreground", 0, 0, ""},  {"banner", 1, 1, "i"},
    {"set", 2, 2, ".."},       {"goto", 1, 1, "."},       {"push", 1, 1, "."},
    {"dump", 0, 0, ""},        {"screenshot", 1, 1, "."}, {"expect", 1, 5, "....."},
};

const Shape* findShape(std::string_view name) {
  for (const Shape& s : kShapes)
    if (s.name == name) return &s;
  return nullptr;
}

// Also used by parseExpect to notice a comparison that has no value after it.
std::optional<Expectation::Op> toOp(const std::string& w) {
  using Op = Expectation::Op;
  if (w == "==") return Op::Eq;
  if (w == "!=") return Op::Ne;
  if (w == "<") return Op::Lt;
  if (w == "<=") return Op::Le;
  if (w == ">") return Op::Gt;
  if (w == ">=") return Op::Ge;
  if (w == "~") return Op::Contains;
  return std::nullopt;
}

bool validPath(const std::string& path) {
  // name(.name|[digits])*
  if (path.empty()) return false;
  // True at the start and after a dot, when a name must follow. This refuses "[0]", "a..b" and,
  // through the final return, "a.".
  bool wantName = true;
  for (size_t i = 0; i < path.size();) {
    if (wantName) {
      size_t j = i;
      while (j < path.size() && path[j] != '.' && path[j] != '[' && path[j] != ']') ++j;
      if (j == i) return false;
      i = j;
      wantName = false;
    } else if (path[i] == '.') {
      ++i;
      wantName = true;
    } else if (path[i] == '[') {
      size_t j = i + 1;
      while (j < path.size() && path[j] >= '0' && path[j] <= '9') ++j;
      // Between 1 and 9 digits and a closing bracket are required; walkPath relies on both when it
      // converts the index.
      if (j == i + 1 || j - i - 1 > 9 || j >= path.size() || path[j] != ']') return false;
      i = j + 1;
    } else {
      return false;
    }
  }
  return !wantName;
}

// Returns "" or the reason. On failure e may be half filled, so the caller must drop it.
std::string parseExpect(const std::vector<std::string>& a, Expectation& e) {
  using S = Expectation::Subject;
  // Number of words the subject uses up; what remains is [OP] VALUE.
  size_t next = 0;
  const std::string& head = a[0];
  bool isEvent = false;
  if (head == "global") {
    if (a.size() < 2) return "expect global: which global?";
    e.subject = S::Path;
    // A global is shorthand for a state path, so "global Price_Assign[3]" reads
    // globals.Price_Assign[3].
    e.path = "globals." + a[1];
    next = 2;
  } else if (head == "node") {
    if (a.size() < 3) return "expect node: write expect node SELECTOR FIELD [OP] VALUE";
    e.subject = S::Node;
    e.selector = a[1];
    e.path = a[2];
    next = 3;
  } else if (head == "count") {
    if (a.size() < 2) return "expect count: which nodes?";
    e.subject = S::Count;
    e.selector = a[1];
    next = 2;
  } else if (head == "audio-played" || head == "audio-op" || head == "ads-called" ||
             head == "log") {
    if (a.size() < 2) return "expect " + head + ": what to look for?";
    e.subject = head == "audio-played" ? S::AudioPlayed
                : head == "audio-op"   ? S::AudioOp
                : head == "ads-called" ? S::AdsCalled
                                       : S::Log;
    e.selector = a[1];
    next = 2;
    isEvent = true;
  } else if (head == "effects-cold") {
    e.subject = S::EffectsCold;
    next = 1;
  } else {
    e.subject = S::Path;
    e.path = head;
    next = 1;
  }
  if (e.subject == S::Path || e.subject == S::Node) {
    if (!validPath(e.path)) return "bad path: " + e.path;
  }
  if (e.subject == S::Node || e.subject == S::Count) {
    std::string err;
    if (!parseSelector(e.selector, &err)) return err;
  }
  std::vector<std::string> rest(a.begin() + static_cast<long>(next), a.end());
  if (rest.empty()) {
    // Only event subjects have a default: "log ready" means "log ready >= 1".
    if (!isEvent) return "expect " + head + ": missing the value to compare with";
    // An event subject alone: at least one such event.
    e.op = Expectation::Op::Ge;
    e.value = Json(1);
    return "";
  }
  if (rest.size() > 2) return "expect: too many words";
  if (rest.size() == 2) {
    auto op = toOp(rest[0]);
    if (!op) return "unknown comparison: " + rest[0] + " (use == != < <= > >= ~)";
    e.op = *op;
    e.value = parseValue(rest[1]);
  } else {
    // "expect x ==" has one word left, which would otherwise be taken as the text to compare with.
    if (toOp(rest[0])) return "expect: missing the value after " + rest[0];
    e.op = Expectation::Op::Eq;
    e.value = parseValue(rest[0]);
  }
  // parseValue turns broken JSON into plain text. A word that opens like JSON but came back as
  // text is therefore reported, instead of being compared as text.
  const std::string& last = rest.back();
  if (!last.empty() && (last[0] == '[' || last[0] == '{') && e.value.kind() == Json::Kind::String)
    return "expect: not a JSON value: " + last;
  bool ordered = e.op == Expectation::Op::Lt || e.op == Expectation::Op::Le ||
                 e.op == Expectation::Op::Gt || e.op == Expectation::Op::Ge;
  // holds() reads the wanted value as a number for these operators without testing it.
  if (ordered && e.value.kind() != Json::Kind::Number)
    return "expect: < <= > >= compare numbers only";
  if (isEvent && e.value.kind() != Json::Kind::Number)
    return "expect " + head + ": the value is a count";
  return "";
}

}  // namespace

// Splits at blanks and fails on bad quoting. '\r' counts as a blank, so lines ending in CR LF
// work. A quoted word may hold spaces or be empty.
bool splitWords(std::string_view line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    char ch = line[i];
    if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
      ++i;
      continue;
    }
    // Starts a comment only where a word would start, so star.png#2 stays one word.
    if (ch == '#') break;
    std::string word;
    if (ch == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) c = line[i++];
        word += c;
      }
      if (!closed) {
        error = "unclosed quote";
        return false;
      }
      if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
          line[i] != '#') {
        error = "a quoted word must end at a space";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
             line[i] != '\n') {
        if (line[i] == '"') {
          error = "a quote inside a word";
          return false;
        }
        word += line[i++];
      }
    }
    words.push_back(std::move(word));
  }
  return true;
}

// Gives a command, an error, or neither for a blank or comment line. The command is set last,
// after all checks, so it is never present together with an error.
ParsedLine parseLine(std::string_view line, int lineNumber) {
  ParsedLine out;
  std::vector<std::string> words;
  if (!splitWords(line, words, out.error)) return out;
  if (words.empty()) return out;

  Command cmd;
  cmd.line = lineNumber;
  cmd.name = words[0];
  cmd.args.assign(words.begin() + 1, words.end());
  const Shape* shape = findShape(cmd.name);
  if (!shape) {
    out.error = "unknown command: " + cmd.name;
    return out;
  }
  // Must precede the loop below, which would otherwise read past the end of kinds.
  if (cmd.args.size() < shape->minArgs || cmd.args.size() > shape->maxArgs) {
    out.error = cmd.name + ": expected " + std::to_string(shape->minArgs) +
                (shape->maxArgs != shape->minArgs ? " to " + std::to_string(shape->maxArgs) : "") +
                " argument" + (shape->maxArgs == 1 ? "" : "s") + ", got " +
                std::to_string(cmd.args.size());
    return out;
  }
  for (size_t k = 0; k < cmd.args.size(); ++k) {
    char kind = shape->kinds[k];
    if (kind == '.') continue;
    double v = 0;
    if (!toNumber(cmd.args[k], v)) {
      out.error = cmd.name + ": not a number: " + cmd.args[k];
      return out;
    }
    if ((kind == 'p' || kind == 'i') && v < 0) {
      out.error = cmd.name + ": must not be negative: " + cmd.args[k];
      return out;
    }
    if (kind == 'i' && v != std::floor(v)) {
      out.error = cmd.name + ": not a whole number: " + cmd.args[k];
      return out;
    }
    // Only numeric arguments are added, so their positions here skip the text ones.
    cmd.numbers.push_back(v);
  }

  // Same rounding as framesFor, so the limit applies to the frames really run: wait 16666 is
  // 999960 frames and passes, wait 16667 is 1000020 and does not.
  if (cmd.name == "wait" && std::ceil(cmd.numbers[0] * 60 - 1e-6) > kMaxFrames) {
    out.error = "wait: too long";
    return out;
  }
  if (cmd.name == "frames" && cmd.numbers[0] > kMaxFrames) {
    out.error = "frames: too many";
    return out;
  }
  // The size tests tell whether the optional duration was given. dragnode has a single number
  // because its two selectors are text.
  if ((cmd.name == "drag" && cmd.numbers.size() == 5 && cmd.numbers[4] * 60 > kMaxFrames) ||
      (cmd.name == "dragnode" && cmd.numbers.size() == 1 && cmd.numbers[0] * 60 > kMaxFrames) ||
      (cmd.name == "dragto" && cmd.numbers.size() == 3 && cmd.numbers[2] * 60 > kMaxFrames)) {
    out.error = cmd.name + ": too long";
    return out;
  }
  // The third number is the optional finger; without it the runner uses finger 0.
  if ((cmd.name == "down" || cmd.name == "move" || cmd.name == "up") && cmd.numbers.size() == 3 &&
      cmd.numbers[2] > kMaxFinger) {
    out.error = cmd.name + ": fingers are numbered 0 to " + std::to_string(kMaxFinger);
    return out;
  }
  if (cmd.name == "cancel" && !cmd.numbers.empty() && cmd.numbers[0] > kMaxFinger) {
    out.error = "cancel: fingers are numbered 0 to " + std::to_string(kMaxFinger);
    return out;
  }
  // The bound also keeps the runner's conversion to int in range.
  if (cmd.name == "banner" && cmd.numbers[0] > 100000) {
    out.error = "banner: too high";
    return out;
  }
  if (cmd.name == "key" && cmd.args[0] != "back" && cmd.args[0] != "other") {
    out.error = "key: only back (or other) is known, not " + cmd.args[0];
    return out;
  }
  // The parsed selectors are thrown away. Checking them now lets a script file with a bad one fail
  // before it starts.
  if (cmd.name == "tapnode" || cmd.name == "dragnode" || cmd.name == "dragto") {
    const size_t selectors = cmd.name == "dragnode" ? 2 : 1;
    for (size_t k = 0; k < std::min<size_t>(selectors, cmd.args.size()); ++k) {
      if (!parseSelector(cmd.args[k], &out.error)) return out;
    }
  }
  if (cmd.name == "screenshot" && cmd.args[0].empty()) {
    out.error = "screenshot: empty file name";
    return out;
  }
  if (cmd.name == "expect") {
    Expectation e;
    out.error = parseExpect(cmd.args, e);
    if (!out.error.empty()) return out;
    cmd.expect = std::move(e);
  }
  out.command = std::move(cmd);
  return out;
}

// error may be null when the caller needs no reason, as in the runner.
std::optional<Selector> parseSelector(const std::string& word, std::string* error) {
  auto fail = [error](std::string why) -> std::optional<Selector> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  Selector s;
  std::string text = word;
  // IMAGE#N: the N-th; a '#' not followed by digits only is part of the name.
  if (size_t hash = text.rfind('#');
      hash != std::string::npos && hash + 1 < text.size() &&
      text.find_first_not_of("0123456789", hash + 1) == std::string::npos) {
    std::string digits = text.substr(hash + 1);
    // Six digits at most keep stoi from overflowing.
    if (digits.size() > 6) return fail("selector: index too large: " + word);
    s.nth = std::stoi(digits);
    if (s.nth < 1) return fail("selector: #N counts from 1: " + word);
    text = text.substr(0, hash);
  }
  struct Prefix {
    std::string_view p;
    Selector::By by;
  };
  static constexpr Prefix kPrefixes[] = {{"name=", Selector::By::Name},
                                         {"class=", Selector::By::Class},
                                         {"type=", Selector::By::Type},
                                         {"text=", Selector::By::Text},
                                         {"tag=", Selector::By::Tag}};
  // A word with none of the prefixes names an image.
  s.by = Selector::By::Image;
  for (const auto& [p, by] : kPrefixes) {
    if (text.compare(0, p.size(), p) == 0) {
      s.by = by;
      text = text.substr(p.size());
      // One prefix is removed at most, so name=tag=5 looks for the name "tag=5".
      break;
    }
  }
  if (s.by == Selector::By::Tag) {
    double v = 0;
    if (!toNumber(text, v) || v != std::floor(v)) return fail("selector: tag= needs a number");
  }
  // An empty name or text is a valid thing to look for; an empty image, class or type is not.
  if (text.empty() && s.by != Selector::By::Name && s.by != Selector::By::Text)
    return fail("selector: empty");
  s.value = text;
  return s;
}

// The first reading that fits wins: JSON, true, false or null, a number, then plain text. Quotes
// are gone by now, so "42" in quotes becomes a number too; looselyEqual still matches it with a
// label showing 42.
Json parseValue(const std::string& word) {
  if (!word.empty() && (word[0] == '[' || word[0] == '{')) {
    if (auto j = Json::parse(word)) return *j;
  }
  if (word == "true") return Json(true);
  if (word == "false") return Json(false);
  if (word == "null") return Json();
  double v = 0;
  if (toNumber(word, v)) return Json(v);
  return Json(word);
}

}  // namespace eng::runner
