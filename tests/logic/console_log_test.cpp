/*
 * Checks how console messages become JSON lines and how those lines are kept and written. Single
 * lines are parsed back with json-glib and compared member by member, while whole files go through
 * test::CheckConsole, which returns errors and a short form of each line. PageConsole holds a
 * bounded number of messages in memory and counts the rest; ConsoleFile writes each line to disk
 * as it comes. The file tests share a fixture that gives each of them a fresh folder.
 */
#include "browser/ConsoleLog.h"
#include "support/ConsoleCheck.h"

#include <gtest/gtest.h>
#include <json-glib/json-glib.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using browser::ConsoleLevel;
using browser::ConsoleMessage;
using Lines = std::vector<std::string>;

// Times are microseconds since 1970, cut down to milliseconds and not rounded: 999'999 µs past the
// second gives .999, not the next second. Before 1970 they go down as well, so -1 becomes the last
// millisecond of 1969.
TEST(ConsoleLogTest, TimesAreUtcToTheMillisecond) {
  struct Case {
    std::int64_t time;
    const char* text;
  };
  for (const Case& c : {Case{0, "1970-01-01T00:00:00.000Z"},
                        Case{1'797'703'338'123'456, "2026-12-19T18:02:18.123Z"},
                        Case{1'797'703'338'999'999, "2026-12-19T18:02:18.999Z"},
                        Case{-1, "1969-12-31T23:59:59.999Z"}}) {
    EXPECT_EQ(browser::ConsoleTime(c.time), c.text) << c.time;
  }
}

// Each line read back by json-glib's parser: the members in order, with their JSON types.
std::string Parsed(const std::string& line) {
  JsonParser* parser = json_parser_new();
  GError* error = nullptr;
  std::string out;
  // The length of -1 tells the parser that the text ends at its NUL. A line that is not JSON
  // returns the parser's message, so the comparison fails and shows the reason.
  if (!json_parser_load_from_data(parser, line.c_str(), -1, &error)) {
    out = std::string("not JSON: ") + error->message;
    g_error_free(error);
  } else {
    JsonObject* object = json_node_get_object(json_parser_get_root(parser));
    // The list belongs to the caller but the names in it belong to the object, so g_list_free
    // releases the list alone, and the parser that owns the object is released last.
    GList* members = json_object_get_members(object);
    for (GList* each = members; each; each = each->next) {
      const auto* name = static_cast<const char*>(each->data);
      JsonNode* node = json_object_get_member(object, name);
      out += std::string(out.empty() ? "" : " ") + name + "=";
      // Null has to be tested first: a null node is no integer and would reach the string branch,
      // where json_node_get_string returns NULL, which std::string cannot append. Strings get
      // quotes, so 7 and '7' stay distinct.
      if (JSON_NODE_HOLDS_NULL(node)) {
        out += "null";
      } else if (json_node_get_value_type(node) == G_TYPE_INT64) {
        out += std::to_string(json_node_get_int(node));
      } else {
        out += std::string("'") + json_node_get_string(node) + "'";
      }
    }
    g_list_free(members);
  }
  g_object_unref(parser);
  return out;
}

ConsoleMessage Message(const std::string& text, ConsoleLevel level = ConsoleLevel::Log,
                       const std::string& page = "") {
  ConsoleMessage message;
  message.text = text;
  message.level = level;
  message.page = page;
  return message;
}

TEST(ConsoleLogTest, LinesHoldEveryFieldWithNullsWhereTheEngineGaveNone) {
  ConsoleMessage logged = Message("say \"hi\"\n\tthere", ConsoleLevel::Warning, "http://a.test/");
  logged.time = 1'797'703'338'123'000;
  logged.source = "http://a.test/app.js";
  logged.line = 7;
  logged.frame = "http://a.test/inner.html";
  ConsoleMessage thrown = Message("ReferenceError: x", ConsoleLevel::Error, "http://a.test/");
  thrown.script_error = true;
  thrown.source = "http://a.test/";
  // The byte 0xff cannot occur in UTF-8; it must come out as the replacement character U+FFFD, or
  // the line would not be valid JSON.
  ConsoleMessage broken = Message("bad \xff byte", ConsoleLevel::Debug);
  broken.column = 3;
  EXPECT_EQ(
      Parsed(browser::ConsoleMessageLine(logged)),
      "time='2026-12-19T18:02:18.123Z' level='warn' kind='console' text='say \"hi\"\n\tthere' "
      "source='http://a.test/app.js' line=7 column=null page='http://a.test/' "
      "frame='http://a.test/inner.html'");
  // An unset line, column or frame is written as null, but an unset source or page stays an empty
  // string, as the next message shows.
  EXPECT_EQ(Parsed(browser::ConsoleMessageLine(thrown)),
            "time='1970-01-01T00:00:00.000Z' level='error' kind='error' text='ReferenceError: x' "
            "source='http://a.test/' line=null column=null page='http://a.test/' frame=null");
  EXPECT_EQ(Parsed(browser::ConsoleMessageLine(broken)),
            "time='1970-01-01T00:00:00.000Z' level='debug' kind='console' text='bad \xef\xbf\xbd "
            "byte' source='' line=null column=3 page='' frame=null");
  // The text of this message holds a line break, which must be escaped so that one message stays
  // one line of the file.
  EXPECT_EQ(browser::ConsoleMessageLine(logged).find('\n'), std::string::npos);
  EXPECT_EQ(Parsed(browser::DroppedLine(12)), "dropped=12");
}

class ConsoleFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "keshie-console-XXXXXX").string();
    // mkdtemp writes the final name into the pattern itself, so the folder is taken from it
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(ConsoleFileTest, APageKeepsItsBoundAndCountsTheRest) {
  browser::PageConsole page;
  // With three messages too many, the first kKept stay and the later ones are only counted, so the
  // last text kept is kKept - 1.
  for (std::size_t i = 0; i < browser::PageConsole::kKept + 3; ++i) {
    page.Add(Message(std::to_string(i), ConsoleLevel::Log, "http://a.test/"));
  }
  ASSERT_EQ(page.Messages().size(), browser::PageConsole::kKept);
  EXPECT_EQ(page.Messages().back().text, std::to_string(browser::PageConsole::kKept - 1));
  EXPECT_EQ(page.Dropped(), 3);
  const auto path = folder_ / "page.jsonl";
  std::ofstream(path) << page.Text();
  const auto check = test::CheckConsole(path.string());
  ASSERT_EQ(check.errors, "");
  // The extra line is the count of dropped messages, which Text puts last. A page that has dropped
  // nothing gets no such line, so an empty page gives empty text.
  ASSERT_EQ(check.lines.size(), browser::PageConsole::kKept + 1);
  // The short form gives level, kind, text, source, line, column, page and frame; the time is left
  // out.
  EXPECT_EQ(check.lines.front(), "log | console | 0 |  | null | null | http://a.test/ | null");
  EXPECT_EQ(check.lines.back(), "dropped 3");
  EXPECT_EQ(browser::PageConsole().Text(), "");
}

TEST_F(ConsoleFileTest, TheFileIsMadeAnewWithItsFoldersAndHoldsEachLineAsItComes) {
  const auto path = folder_ / "a" / "b" / "console.jsonl";
  std::filesystem::create_directories(path.parent_path());
  // Leftover text from an earlier run must be gone once ConsoleFile opens the path; appending
  // would fail the comparison below.
  std::ofstream(path) << "an old run's line\n";
  browser::ConsoleFile file(path);
  file.Write(browser::ConsoleMessageLine(Message("one", ConsoleLevel::Info)));
  // Read while the file is still open: nothing waits in a buffer of the program's.
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  EXPECT_EQ(text.str(), browser::ConsoleMessageLine(Message("one", ConsoleLevel::Info)) + "\n");
  file.Write(browser::DroppedLine(1));
  const auto check = test::CheckConsole(path.string());
  EXPECT_EQ(check.errors, "");
  EXPECT_EQ(check.lines, (Lines{"info | console | one |  | null | null |  | null", "dropped 1"}));

  const auto fresh = folder_ / "new" / "deeper" / "console.jsonl";
  browser::ConsoleFile made(fresh);
  made.Write(browser::DroppedLine(2));
  EXPECT_EQ(test::CheckConsole(fresh.string()).lines, Lines{"dropped 2"});
}

TEST_F(ConsoleFileTest, AFileThatCannotBeWrittenIsSaidOnceAndTheRunGoesOn) {
  // A file where its folder should be.
  std::ofstream(folder_ / "sub") << "";
  testing::internal::CaptureStderr();
  {
    // The inner block destroys the file before the captured output is read, so anything said on
    // closing counts too. Two failed writes may still give just one line.
    browser::ConsoleFile file(folder_ / "sub" / "console.jsonl");
    file.Write("{}");
    file.Write("{}");
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("console.jsonl"), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

}  // namespace
