// The runner's script reader: words, quotes, comments, argument checks and the expect
// language.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "engine/runner/json.h"
#include "engine/runner/recorder.h"
#include "engine/runner/script.h"

using eng::runner::Expectation;
using eng::runner::Json;
using eng::runner::parseLine;
using eng::runner::parseSelector;
using eng::runner::Selector;

namespace {

// An accepted line beside what parseLine must make of it. args lists the words after quotes and
// escapes are resolved, so the quoted "tap button.png" stands here as one argument with its space
// and without its quotes.
struct Good {
  const char* line;
  const char* name;  // "" = blank or comment line
  std::vector<std::string> args;
};

// Each row goes through parseLine and the whole result is compared, so a row fails when a word is
// split, merged or left with its quotes. Spaces around words and a final carriage return have to
// vanish: "  frames   3   " yields the name frames and the single argument 3.
TEST(RunnerScript, GoodLines) {
  // A # opens a comment only where a word would start. "tap 512 384 # the middle" loses its tail,
  // while KOV_MS_play.png#2 keeps the #2 and a # inside quotes stays text.
  const Good table[] = {
      {"", "", {}},
      {"   # only a comment", "", {}},
      {"wait 1.5", "wait", {"1.5"}},
      {"  frames   3   ", "frames", {"3"}},
      {"tap 512 384 # the middle", "tap", {"512", "384"}},
      {"down -10 800", "down", {"-10", "800"}},
      {"drag 1 2 3 4", "drag", {"1", "2", "3", "4"}},
      {"drag 1 2 3 4 0.25", "drag", {"1", "2", "3", "4", "0.25"}},
      {"tapnode \"tap button.png\"", "tapnode", {"tap button.png"}},
      {"tapnode KOV_MS_play.png#2", "tapnode", {"KOV_MS_play.png#2"}},
      {"dragnode a.png \"b c.png\" 1", "dragnode", {"a.png", "b c.png", "1"}},
      {"tapnode \"with # hash.png\"", "tapnode", {"with # hash.png"}},
      {"key back", "key", {"back"}},
      {"cancel", "cancel", {}},
      {"down 1 2 1", "down", {"1", "2", "1"}},  // a second finger
      {"cancel 1", "cancel", {"1"}},
      {"background", "background", {}},
      {"banner 90", "banner", {"90"}},
      {"set Price_Assign[3] 12", "set", {"Price_Assign[3]", "12"}},
      {"set isSound false", "set", {"isSound", "false"}},
      {"goto KOV_Spa_View", "goto", {"KOV_Spa_View"}},
      {"push KOV_RFM_Purse_View", "push", {"KOV_RFM_Purse_View"}},
      {"dump", "dump", {}},
      {"screenshot \"/tmp/a b.png\"", "screenshot", {"/tmp/a b.png"}},
      {"expect scene Runner_Demo", "expect", {"scene", "Runner_Demo"}},
      {"tapnode \"say \\\"hi\\\".png\"", "tapnode", {"say \"hi\".png"}},
      {"wait 0.5\r", "wait", {"0.5"}},
  };
  for (const Good& g : table) {
    SCOPED_TRACE(g.line);
    // The 7 has no meaning of its own; it is passed so that the check of command->line below can
    // show the number travels into the command.
    auto p = parseLine(g.line, 7);
    ASSERT_EQ(p.error, "");
    // Blank and comment lines are a success without a command: the error is empty and so is
    // command. A caller that takes an empty error as proof of a command would dereference nothing.
    if (std::string(g.name).empty()) {
      EXPECT_FALSE(p.command);
      continue;
    }
    // This must be an ASSERT, since the lines below dereference command.
    ASSERT_TRUE(p.command);
    EXPECT_EQ(p.command->line, 7);
    EXPECT_EQ(p.command->name, g.name);
    EXPECT_EQ(p.command->args, g.args);
  }
}

// Numeric arguments are also delivered as doubles, in the order written, with the optional fifth
// argument of drag at index 4.
TEST(RunnerScript, NumbersAreRead) {
  auto p = parseLine("drag 10 20.5 -30 40 2", 1);
  ASSERT_TRUE(p.command);
  EXPECT_EQ(p.command->numbers, (std::vector<double>{10, 20.5, -30, 40, 2}));
}

// A rejected line with the piece of the message that identifies the reason.
struct Bad {
  const char* line;
  const char* error;  // a part of the message
};

// A malformed line must yield no command and an error that says why. The rows go from unknown
// commands and wrong counts to single arguments, quoting, selectors and the grammar of expect.
TEST(RunnerScript, MalformedLines) {
  // Being readable as a number is not enough. nan and inf are refused as numbers, 1e9 is a number
  // but too long a wait, and 2.5 is a number but no count of frames.
  const Bad table[] = {
      {"jump 3", "unknown command: jump"},
      {"wait", "wait: expected 1 argument"},
      {"wait 1 2", "got 2"},
      {"wait soon", "not a number: soon"},
      {"wait -1", "must not be negative"},
      {"wait nan", "not a number"},
      {"wait inf", "not a number"},
      {"wait 1e9", "too long"},
      {"frames 2.5", "not a whole number"},
      {"tap 1", "tap: expected 2 arguments"},
      {"tap 1 2 3", "got 3"},
      {"tap 1x 2", "not a number: 1x"},
      {"drag 1 2 3", "expected 4 to 5"},
      {"cancel now", "cancel: not a number: now"},
      {"cancel 1 2", "got 2"},
      {"down 1 2 10", "fingers are numbered 0 to 9"},
      {"move 1 2 0.5", "not a whole number"},
      {"up 1 2 -1", "must not be negative"},
      {"cancel 12", "fingers are numbered 0 to 9"},
      {"tapnode \"open quote.png", "unclosed quote"},
      {"tapnode a\"b.png", "quote inside a word"},
      {"tapnode \"a\"b", "must end at a space"},
      {"tapnode a.png#0", "counts from 1"},
      {"tapnode tag=x", "tag= needs a number"},
      {"key home", "key: only back"},
      {"banner -5", "must not be negative"},
      {"banner 1.5", "not a whole number"},
      {"set isSound", "expected 2"},
      {"goto", "expected 1"},
      {"push a b", "got 2"},
      {"dump now", "got 1"},
      {"expect", "expected 1 to 5"},
      {"expect scene", "missing the value"},
      {"expect scene == ", "missing the value"},
      {"expect scene ?? x", "unknown comparison: ??"},
      {"expect t < abc", "compare numbers only"},
      {"expect globals..x 1", "bad path"},
      {"expect stack[x] 1", "bad path"},
      {"expect stack[99999999999999999999] 1", "bad path"},
      {"expect node a.png", "expect node SELECTOR FIELD"},
      {"expect audio-played a.mp3 lots", "the value is a count"},
      {"expect music [1,2", "not a JSON value"},
  };
  for (const Bad& b : table) {
    SCOPED_TRACE(b.line);
    auto p = parseLine(b.line, 3);
    EXPECT_FALSE(p.command);
    // Only a part of the message is searched for, so its wording around that part may change
    // without touching the table.
    EXPECT_NE(p.error.find(b.error), std::string::npos) << "got: " << p.error;
  }
}

// Checks that the short forms of expect end up in one normal form. "expect global isSelectedLevel
// 3" becomes a Path expectation on globals.isSelectedLevel with Eq. Where no comparison is
// written, values are compared with Eq, while audio-played, ads-called and log without a count
// mean Ge 1, "at least once".
TEST(RunnerScript, Expectations) {
  using S = Expectation::Subject;
  using Op = Expectation::Op;
  // selector is empty for Path rows. For the event subjects it carries the text to look for, such
  // as the audio file or the logged words; Node rows fill both path and selector.
  struct Row {
    const char* line;
    S subject;
    const char* path;
    const char* selector;
    Op op;
    // Keeping the JSON text makes the type visible: the bare word KOV_Main_Screen must become a
    // quoted string, while 3 stays a number and [300,384] an array.
    std::string value;  // as JSON
  };
  const Row table[] = {
      {"expect scene KOV_Main_Screen", S::Path, "scene", "", Op::Eq, "\"KOV_Main_Screen\""},
      {"expect global isSelectedLevel 3", S::Path, "globals.isSelectedLevel", "", Op::Eq, "3"},
      {"expect global Price_Assign[2] >= 10", S::Path, "globals.Price_Assign[2]", "", Op::Ge, "10"},
      {"expect input false", S::Path, "input", "", Op::Eq, "false"},
      {"expect music.volume 0.6", S::Path, "music.volume", "", Op::Eq, "0.6"},
      {"expect stack.length != 2", S::Path, "stack.length", "", Op::Ne, "2"},
      {"expect node \"Hand_Indication.png\" visible true", S::Node, "visible",
       "Hand_Indication.png", Op::Eq, "true"},
      {"expect node name=ball pos [300,384]", S::Node, "pos", "name=ball", Op::Eq, "[300,384]"},
      {"expect count a.png#2 0", S::Count, "", "a.png#2", Op::Eq, "0"},
      {"expect audio-played \"tap button.mp3\"", S::AudioPlayed, "", "tap button.mp3", Op::Ge, "1"},
      {"expect audio-op stopMusic == 0", S::AudioOp, "", "stopMusic", Op::Eq, "0"},
      {"expect ads-called bannerAdTop", S::AdsCalled, "", "bannerAdTop", Op::Ge, "1"},
      {"expect log \"Framesize.width=\"", S::Log, "", "Framesize.width=", Op::Ge, "1"},
      {"expect stack ~ Runner_Demo", S::Path, "stack", "", Op::Contains, "\"Runner_Demo\""},
  };
  for (const Row& r : table) {
    SCOPED_TRACE(r.line);
    auto p = parseLine(r.line, 1);
    ASSERT_EQ(p.error, "");
    // Both levels are tested before the reference below is bound, because a command other than
    // expect would have no expectation to refer to.
    ASSERT_TRUE(p.command && p.command->expect);
    const Expectation& e = *p.command->expect;
    EXPECT_EQ(e.subject, r.subject);
    EXPECT_EQ(e.path, r.path);
    EXPECT_EQ(e.selector, r.selector);
    EXPECT_EQ(e.op, r.op);
    EXPECT_EQ(e.value.str(), r.value);
  }
}

// A selector is an optional kind prefix, a value and an optional #N that counts from 1. With no
// prefix it selects by image, and with no #N it means the first match.
TEST(RunnerScript, Selectors) {
  struct Row {
    const char* word;
    Selector::By by;
    const char* value;
    int nth;
  };
  // The suffix counts only when digits follow the #: "odd#name.png" stays a whole image name with
  // nth 1. In "name=#2" the value is empty and nth is 2, and "tag=-1" keeps its value as text.
  const Row table[] = {
      {"KOV_MS_play.png", Selector::By::Image, "KOV_MS_play.png", 1},
      {"KOV_MS_play.png#3", Selector::By::Image, "KOV_MS_play.png", 3},
      {"odd#name.png", Selector::By::Image, "odd#name.png", 1},
      {"name=IN", Selector::By::Name, "IN", 1},
      {"name=#2", Selector::By::Name, "", 2},
      {"class=Hand_Indication#2", Selector::By::Class, "Hand_Indication", 2},
      {"type=Label", Selector::By::Type, "Label", 1},
      {"text=taps 1", Selector::By::Text, "taps 1", 1},
      {"tag=-1", Selector::By::Tag, "-1", 1},
  };
  for (const Row& r : table) {
    SCOPED_TRACE(r.word);
    // The second argument is null here, so parseSelector has to manage without it.
    auto s = parseSelector(r.word, nullptr);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->by, r.by);
    EXPECT_EQ(s->value, r.value);
    EXPECT_EQ(s->nth, r.nth);
  }
}

// Compares the written text byte for byte, then parses it again. Members must come out in the
// order they were set, not sorted, and all on one line.
TEST(RunnerJson, WritesOneLineAndReadsBack) {
  Json j = Json::object();
  // A float must be written with the digits a float needs. Widened to double first, 0.6f would
  // print as roughly 0.600000024 instead of 0.6.
  j.set("t", 1.0166667f);
  j.set("frame", 61);
  j.set("text", "a \"q\"\n\x01");
  j.set("volume", 0.6f);
  // Edge values for the writer: a default Json is null, -0.0 is written as 0, and 4294967295u must
  // not pass through a signed 32-bit integer, where it would turn into -1.
  Json arr = Json::array();
  arr.push(true);
  arr.push(Json());
  arr.push(-0.0);
  arr.push(4294967295u);
  j.set("list", arr);
  std::string s = j.str();
  EXPECT_EQ(s,
            "{\"t\":1.0166667,\"frame\":61,\"text\":\"a \\\"q\\\"\\n\\u0001\",\"volume\":0.6,"
            "\"list\":[true,null,0,4294967295]}");
  auto back = Json::parse(s);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->find("text")->asString(), "a \"q\"\n\x01");
  EXPECT_EQ(back->find("list")->items().size(), 4u);
  // Input that stops early is refused, and so is "[1] x", where a complete value is followed by
  // something else.
  for (const char* bad : {"", "[1,", "{\"a\" 1}", "tru", "[1] x", "\"open"}) {
    EXPECT_FALSE(Json::parse(bad)) << bad;
  }
}

}  // namespace

// A recording reads back as a script, a window left alone for hours before a tap included.
TEST(RunnerRecorder, RecordingsReadBackWithTheirFramesWhateverThePause) {
  // The process id in the name keeps two test runs at the same time from writing to one file.
  const std::string path = "/tmp/mallday-record-test-" + std::to_string(::getpid()) + ".txt";
  // The pauses sit on both sides of the longest wait: far below it, exactly on it, 7 frames past
  // twice its length, and 30,000,000 frames, which at 60 a second is 500,000 seconds or nearly 139
  // hours.
  const long pauses[] = {12, 1, eng::runner::Recorder::kMaxWaitFrames,
                         2 * eng::runner::Recorder::kMaxWaitFrames + 7, 30'000'000};
  long frames = 0;
  {
    // The block ends the recorder's life before the file is opened for reading.
    eng::runner::Recorder rec(path);
    for (long pause : pauses) {
      // setFrames takes the running total since the start, not the length of the pause.
      rec.setFrames(frames += pause);
      rec.touch("down", {-3.25f, 800});
      rec.line("cancel");
    }
    // These five frames have no touch after them. They reach the file only if finish writes the
    // remaining wait, so setFrames has to come first.
    rec.setFrames(frames += 5);
    rec.finish();
  }
  std::ifstream in(path);
  long waited = 0;
  int touches = 0, lineNo = 0;
  for (std::string text; std::getline(in, text);) {
    auto p = parseLine(text, ++lineNo);
    ASSERT_EQ(p.error, "") << text;
    if (!p.command) continue;
    // All wait lines are added up, so a long pause may be spread over several of them. Seconds go
    // back to frames by rounding up, and the 1e-6 stops a product a hair above 12 from counting as
    // 13.
    if (p.command->name == "wait")
      waited += static_cast<long>(std::ceil(p.command->numbers[0] * 60 - 1e-6));
    if (p.command->name == "down") {
      ++touches;
      // One decimal is enough for a position: -3.25 may come back as -3.2 or -3.3, which is 0.05
      // away.
      EXPECT_NEAR(p.command->numbers[0], -3.25, 0.051);
    }
  }
  EXPECT_EQ(waited, frames);
  EXPECT_EQ(touches, 5);
  std::remove(path.c_str());
}
