// The engine's log keeps every line for the runner's dump, however long.
#include "engine/base/log.h"

#include <gtest/gtest.h>

#include <string>

// Taking the lines also empties the store: the first take drops what was logged before, so the
// count of 4 holds. The | behind 5000 characters proves that the end of a long line survives.
TEST(Log, KeepsLinesUntilTakenWithoutTheirLineBreaks) {
  eng::setLogEcho(false);
  eng::takeLogLines();
  const std::string longText(5000, 'x');
  eng::log("Framesize.width=%f ,Framesize.height=%f", 2340.0, 1080.0);
  eng::log("ends with a line break\n");
  eng::log("%s|", longText.c_str());
  eng::log("%s", "");
  auto lines = eng::takeLogLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Framesize.width=2340.000000 ,Framesize.height=1080.000000");
  EXPECT_EQ(lines[1], "ends with a line break");
  EXPECT_EQ(lines[2], longText + "|");
  EXPECT_EQ(lines[3], "");
  EXPECT_TRUE(eng::takeLogLines().empty());
}
