// The runner's script language: one command a line, `#` starts a comment, words are
// separated by spaces and a word holding spaces is written in double quotes ("tap button.mp3";
// \" and \\ inside quotes). Every line is checked when it is read: a malformed line stops
// the run with "LINE: message".
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runner/json.h"

namespace eng::runner {

// `expect SUBJECT [OP] [VALUE]` (see the README's runner section).
struct Expectation {
  enum class Subject {
    Path,         // a path into the dump: scene, music.volume, globals.Price_Assign[3]
    Node,         // node SELECTOR FIELD: a field of the first node the selector picks
    Count,        // count SELECTOR: how many nodes the selector picks
    AudioPlayed,  // audio-played FILE: play or playMusic calls of FILE in the window
    AudioOp,      // audio-op OP: audio calls of that kind in the window
    AdsCalled,    // ads-called METHOD: native bridge calls of METHOD in the window
    Log,          // log TEXT: log lines holding TEXT in the window
    EffectsCold,  // effects-cold: effect plays since the launch never asked to decode ahead
  };
  enum class Op { Eq, Ne, Lt, Le, Gt, Ge, Contains };
  Subject subject = Subject::Path;
  std::string path;      // Path: the dump path; Node: the field path
  std::string selector;  // Node, Count; the file, op, method or text of the event subjects
  Op op = Op::Eq;
  Json value;
};

struct Command {
  int line = 0;
  std::string name;               // the command word
  std::vector<std::string> args;  // the words after it, quotes removed
  std::vector<double> numbers;    // the numeric arguments, for commands that take numbers
  std::optional<Expectation> expect;
};

// Splits a line into words; false, with the reason, on an unclosed quote.
bool splitWords(std::string_view line, std::vector<std::string>& words, std::string& error);

struct ParsedLine {
  std::optional<Command> command;  // empty for a blank or comment line
  std::string error;               // non-empty: the line is malformed
};
ParsedLine parseLine(std::string_view line, int lineNumber);

// Node selectors of tapnode, dragnode, `expect node` and `expect count`: IMAGE (a sprite
// showing that image file), or name=NAME, class=CLASS, type=TYPE, text=TEXT, tag=N; each
// may end in #N for the N-th match (from 1) in drawing order.
struct Selector {
  enum class By { Image, Name, Class, Type, Text, Tag } by = By::Image;
  std::string value;
  int nth = 1;
};
std::optional<Selector> parseSelector(const std::string& word, std::string* error);

// Reads an expectation's value: true, false, null, a number, a JSON array or object, or
// else the word itself as a string.
Json parseValue(const std::string& word);

}  // namespace eng::runner
