// The engine's log: printf-style lines, written to stderr and kept for the runner's dump.
#pragma once
#include <string>
#include <vector>

namespace eng {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Lines logged since the previous call (the runner's "log" key).
std::vector<std::string> takeLogLines();
// Stop echoing to stderr (unit tests); lines are still kept.
void setLogEcho(bool echo);

}  // namespace eng
