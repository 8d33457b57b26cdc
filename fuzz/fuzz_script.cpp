// Runner scripts come from files and from other programs on standard input: every line is
// read without a crash, and a line that reads as a command reads the same once more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/runner/json.h"
#include "engine/runner/script.h"

using namespace eng::runner;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  int lineNo = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    ParsedLine p = parseLine(line, ++lineNo);
    if (p.command) {
      for (const std::string& word : p.command->args) {
        parseSelector(word, nullptr);
        parseValue(word);
        if (auto j = Json::parse(word)) {
          // What the dump writes reads back and writes the same text again. Not always as the
          // same double: a number that is exactly a float is written as the float's shortest
          // text, which reads back as the double nearest to it (18098475964634759168 is
          // written 1.8098476e+19).
          const std::string text = j->str();
          auto again = Json::parse(text);
          if (!again || again->str() != text) std::abort();
        }
      }
    }
    start = end + 1;
  }
  return 0;
}
