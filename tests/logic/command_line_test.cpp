/*
 * Checks how Parse turns an argument list into a result that either starts the program or ends the
 * run. When the run goes on, the result holds start with the settings; a refusal leaves start
 * empty, sets a non-zero status and gives one line of error. Help and version leave start empty
 * too, but with status 0 and their text in out. The larger tests are tables: a row's arguments go
 * behind a program name, are parsed, and are printed with a failed check. The test that needs
 * files makes its own folder and removes it at its end.
 */
#include "browser/GlibOwners.h"
#include "command_line/CommandLine.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using command_line::Parse;
using command_line::Popups;

// The first row pins the defaults, and later rows repeat them for whatever their arguments leave
// alone, so changing a default breaks several rows at once.
TEST(CommandLine, OptionsGiveTheStartSettings) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> address;
    Popups popups;
    bool show_script_errors;
    bool automation;
  } const cases[] = {
      {{}, std::nullopt, Popups::ThisWindow, false, false},
      {{"http://127.0.0.1:8080/a"}, "http://127.0.0.1:8080/a", Popups::ThisWindow, false, false},
      {{"example.org"}, "example.org", Popups::ThisWindow, false, false},
      {{"--popups=block"}, std::nullopt, Popups::Block, false, false},
      {{"--popups", "window"}, std::nullopt, Popups::Window, false, false},
      {{"--popups=this-window"}, std::nullopt, Popups::ThisWindow, false, false},
      {{"--script-errors=show"}, std::nullopt, Popups::ThisWindow, true, false},
      {{"--script-errors=silent"}, std::nullopt, Popups::ThisWindow, false, false},
      {{"--automation"}, std::nullopt, Popups::ThisWindow, false, true},
      // Options after the address, and the last of a repeated option.
      {{"a.test", "--automation", "--popups=block", "--popups=window"},
       "a.test",
       Popups::Window,
       false,
       true},
      // After "--" an address may begin with a dash.
      {{"--", "-odd"}, "-odd", Popups::ThisWindow, false, false},
  };
  for (const auto& c : cases) {
    // The first element stands for the program's name, as in argv, so a row's own arguments go in
    // behind it.
    std::vector<std::string> args{"KeshIE"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto parsed = Parse(args, "1.2.3");
    const std::string shown = testing::PrintToString(c.args);
    // An assert, because start is dereferenced below and that is undefined for an empty optional.
    // It leaves the whole test, so the rows after a refused one are not run.
    ASSERT_TRUE(parsed.start) << shown << parsed.error;
    EXPECT_EQ(parsed.status, 0) << shown;
    EXPECT_EQ(parsed.error, "") << shown;
    EXPECT_EQ(parsed.start->address, c.address) << shown;
    EXPECT_EQ(parsed.start->popups, c.popups) << shown;
    EXPECT_EQ(parsed.start->show_script_errors, c.show_script_errors) << shown;
    EXPECT_EQ(parsed.start->automation, c.automation) << shown;
  }
}

// Text in “ ” is the refused value as the message quotes it; bare text is the option. For an empty
// or absent value, as in --popups= and --popups, the option is all there is to name. Of two
// addresses it is the second that is refused.
TEST(CommandLine, BadOptionsEndTheRunWithOneLineThatNamesThem) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  } const cases[] = {
      {{"--frobnicate"}, "--frobnicate"},
      {{"-x"}, "-x"},
      {{"--popups=tab"}, "“tab”"},
      {{"--popups="}, "--popups"},
      {{"--popups"}, "--popups"},
      {{"--script-errors=loud"}, "“loud”"},
      {{"--help-all"}, "--help-all"},
      {{"a.test", "b.test"}, "“b.test”"},
      // What the line quotes stays on it.
      {{"--frob=a\nb"}, "--frob=a\\nb"},
      {{"--viewport=1\r\n2"}, "“1\\r\\n2”"},
      {{"a", "b\tc"}, "“b\\tc”"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"KeshIE"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto parsed = Parse(args, "1.2.3");
    const std::string shown = testing::PrintToString(c.args);
    EXPECT_FALSE(parsed.start) << shown;
    EXPECT_NE(parsed.status, 0) << shown;
    EXPECT_EQ(parsed.out, "") << shown;
    EXPECT_NE(parsed.error.find(c.named), std::string::npos) << shown << parsed.error;
    // The first line break must be the last character, so the message is exactly one line. An
    // empty error would pass as well, since find returns npos and size() - 1 wraps round to the
    // same value; the search for named, which is not empty in these rows, rules that out.
    EXPECT_EQ(parsed.error.find('\n'), parsed.error.size() - 1) << shown << parsed.error;
  }
}

TEST(CommandLine, EmulationOptionsGiveWhatPagesAreGiven) {
  const auto parsed =
      Parse({"KeshIE", "--viewport=390x844", "--user-agent=Bot/1.0 (test)", "--color-scheme=dark",
             "--lang=ja-JP,en", "--time-zone=Asia/Tokyo", "a.test"},
            "1.2.3");
  ASSERT_TRUE(parsed.start) << parsed.error;
  // The whole Settings object is compared, so the fields left unset here must keep their defaults;
  // an option that also changed the network conditions, for instance, would fail.
  emulation::Settings expected;
  expected.viewport = emulation::Size{390, 844};
  expected.user_agent = "Bot/1.0 (test)";
  expected.color_scheme = emulation::ColorScheme::Dark;
  // The list is split at its commas and keeps its order: ja-JP,en gives ja-JP and then en.
  expected.languages = {"ja-JP", "en"};
  expected.time_zone = "Asia/Tokyo";
  EXPECT_EQ(parsed.start->emulation, expected);
  EXPECT_EQ(parsed.start->address, "a.test");
  // The value may also be the next argument instead of following an equals sign.
  const auto plain = Parse({"KeshIE", "--color-scheme", "light"}, "1.2.3");
  ASSERT_TRUE(plain.start) << plain.error;
  emulation::Settings light;
  light.color_scheme = emulation::ColorScheme::Light;
  EXPECT_EQ(plain.start->emulation, light);
}

// Well-formed values can be refused too: 100x800 is turned down where 390x844 is taken above, and
// +08:00 is an offset, not a zone name like Asia/Tokyo. Where the value is empty, absent or holds
// a line break, the row looks just for the option's name.
TEST(CommandLine, BadEmulationValuesEndTheRunWithOneLineThatNamesThem) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  } const cases[] = {
      {{"--viewport=100x800"}, "“100x800”"},
      {{"--viewport=phone"}, "“phone”"},
      {{"--viewport="}, "--viewport"},
      {{"--user-agent="}, "--user-agent"},
      {{"--user-agent=a\nb"}, "--user-agent"},
      {{"--color-scheme=auto"}, "“auto”"},
      {{"--lang=en_US"}, "“en_US”"},
      {{"--lang="}, "--lang"},
      {{"--time-zone=Mars/Base"}, "“Mars/Base”"},
      {{"--time-zone=+08:00"}, "“+08:00”"},
      {{"--time-zone"}, "--time-zone"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"KeshIE"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto parsed = Parse(args, "1.2.3");
    const std::string shown = testing::PrintToString(c.args);
    EXPECT_FALSE(parsed.start) << shown;
    EXPECT_NE(parsed.status, 0) << shown;
    EXPECT_NE(parsed.error.find(c.named), std::string::npos) << shown << parsed.error;
    EXPECT_EQ(parsed.error.find('\n'), parsed.error.size() - 1) << shown << parsed.error;
  }
}

TEST(CommandLine, NetworkOptionsGiveTheConditionsOfThePages) {
  using browser::Throttle;
  using List = std::vector<std::string>;
  struct Case {
    std::vector<std::string> args;
    // The numbers follow the order in the help text, delay, download, upload, so 300:800:0 gives
    // Throttle{300, 800, 0}. No throttle and Throttle{0, 0, 0} are different results: the latter
    // is what --throttle=0:0:0 leaves after an earlier 3g.
    std::optional<Throttle> throttle;
    bool offline;
    // Repeated --block options add up in the order given, unlike --throttle, where the last one
    // wins.
    List blocked;
  } const cases[] = {
      {{}, std::nullopt, false, {}},
      {{"--throttle=3g"}, Throttle{2000, 400, 400}, false, {}},
      {{"--throttle", "slow-4g"}, Throttle{562, 1600, 750}, false, {}},
      {{"--throttle=fast-4g"}, Throttle{165, 9000, 1500}, false, {}},
      {{"--throttle=300:800:0"}, Throttle{300, 800, 0}, false, {}},
      {{"--throttle=3g", "--throttle=0:0:0"}, Throttle{0, 0, 0}, false, {}},
      {{"--offline"}, std::nullopt, true, {}},
      // Every --block is a pattern of its own, kept whole: commas are no separators here.
      {{"--block=*.png", "--block", "*://ads.example/*", "--block=https://a.test/x?a=1,2"},
       std::nullopt,
       false,
       {"*.png", "*://ads.example/*", "https://a.test/x?a=1,2"}},
      {{"--throttle=3g", "--offline", "--block=*.js", "a.test"},
       Throttle{2000, 400, 400},
       true,
       {"*.js"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"KeshIE"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto parsed = Parse(args, "1");
    const std::string shown = testing::PrintToString(c.args);
    ASSERT_TRUE(parsed.start) << shown << parsed.error;
    const auto& network = parsed.start->emulation.network;
    EXPECT_EQ(network.throttle, c.throttle) << shown;
    EXPECT_EQ(network.offline, c.offline) << shown;
    EXPECT_EQ(network.blocked, c.blocked) << shown;
  }
}

// The throttle rows cover an unknown preset, negative numbers, text, a number too large for 32
// bits, and two parts where three are needed. The block rows show that one bad pattern refuses the
// run even after a good one, and that tabs and line breaks are quoted as escapes.
TEST(CommandLine, BadNetworkValuesEndTheRunWithOneLineThatNamesOptionAndValue) {
  // The message must quote this pattern whole, so a long value is not cut short in the error.
  const std::string too_long(2001, 'a');
  struct Case {
    std::vector<std::string> args;
    std::string value;  // as the line quotes it
  } const cases[] = {
      {{"--throttle=4g"}, "“4g”"},
      {{"--throttle=-1:0:0"}, "“-1:0:0”"},
      {{"--throttle=0:-1:0"}, "“0:-1:0”"},
      {{"--throttle=a:b:c"}, "“a:b:c”"},
      {{"--throttle=60001:0:0"}, "“60001:0:0”"},
      {{"--throttle=0:99999999999:0"}, "“0:99999999999:0”"},
      {{"--throttle=300:800"}, "“300:800”"},
      {{"--throttle="}, "“”"},
      {{"--throttle"}, ""},
      {{"--block="}, "“”"},
      {{"--block=*.png", "--block=a b"}, "“a b”"},
      {{"--block=a\tb"}, "“a\\tb”"},
      {{"--block=*.png\n"}, "“*.png\\n”"},
      {{"--block=" + too_long}, "“" + too_long + "”"},
      {{"--block"}, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"KeshIE"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto parsed = Parse(args, "1");
    const std::string shown = testing::PrintToString(c.args);
    // The option's name is what stands before the equals sign of the last argument, which is the
    // faulty one in each row. A bare --throttle has no equals sign: find gives npos and substr
    // then takes the whole argument.
    const std::string option = c.args.back().substr(0, c.args.back().find('='));
    EXPECT_FALSE(parsed.start) << shown;
    EXPECT_EQ(parsed.status, 1) << shown;
    EXPECT_NE(parsed.error.find(option), std::string::npos) << shown << parsed.error;
    // Rows with an absent value have "" here, which is found in any text, so for them the check on
    // the option above does the work.
    EXPECT_NE(parsed.error.find(c.value), std::string::npos) << shown << parsed.error;
    EXPECT_EQ(parsed.error.find('\n'), parsed.error.size() - 1) << shown << parsed.error;
  }
  const std::string help = Parse({"KeshIE", "--help"}, "1").out;
  for (const char* named : {"--throttle=3g|slow-4g|fast-4g", "--throttle=延迟:下行:上行",
                            "--offline", "--block=模式", "2000 毫秒"}) {
    EXPECT_NE(help.find(named), std::string::npos) << named;
  }
}

// Both options follow the same rules, so one loop tests them through a pointer to the StartOptions
// member that each fills. A further option of this kind needs just another Case.
TEST(CommandLine, TheLogOptionsNameTheirFolderOrFile) {
  using Field = std::optional<std::string> command_line::StartOptions::*;
  struct Case {
    const char* option;
    Field field;
    const char* help;
  };
  for (const Case& c :
       {Case{"--har-dir", &command_line::StartOptions::har_dir, "--har-dir=目录"},
        Case{"--console-log", &command_line::StartOptions::console_log, "--console-log=文件"}}) {
    const std::string option = c.option;
    // value() throws when start is empty, so a refused parse fails the test here instead of
    // reading an empty optional.
    EXPECT_EQ(Parse({"KeshIE"}, "1").start.value().*c.field, std::nullopt) << option;
    EXPECT_EQ(Parse({"KeshIE", option + "=/tmp/logs", "a.test"}, "1").start.value().*c.field,
              "/tmp/logs");
    EXPECT_EQ(Parse({"KeshIE", option, "logs"}, "1").start.value().*c.field, "logs");
    // An empty value and a missing one are both refused: neither leaves a path to write to.
    for (const std::string& bad : {option + "=", option}) {
      const auto parsed = Parse({"KeshIE", bad}, "1");
      EXPECT_FALSE(parsed.start) << bad;
      EXPECT_NE(parsed.error.find(option), std::string::npos) << bad << parsed.error;
    }
    EXPECT_NE(Parse({"KeshIE", "--help"}, "1").out.find(c.help), std::string::npos) << option;
  }
}

TEST(CommandLine, CookiesAreReadFromTheFileOrTheRunEndsNamingItsBadLine) {
  // g_dir_make_tmp replaces the XXXXXX and returns a string the caller must free. GText holds it
  // until the path has made its own copy at the end of this statement.
  const std::filesystem::path folder =
      browser::GText(g_dir_make_tmp("command-line-XXXXXX", nullptr)).get();
  const std::string good = (folder / "good.txt").string();
  const std::string bad = (folder / "bad.txt").string();
  // The unnamed streams close at the end of their statements, so the text is on disk before Parse
  // reads it.
  std::ofstream(good) << "a.test\tFALSE\t/\tFALSE\t0\tsid\t1\n";
  std::ofstream(bad) << "a.test\tFALSE\t/\tFALSE\t0\tsid\t1\n\nbroken line\n";

  EXPECT_TRUE(Parse({"KeshIE"}, "1").start->cookies.empty());
  const auto parsed = Parse({"KeshIE", "--cookies=" + good}, "1");
  ASSERT_TRUE(parsed.start);
  ASSERT_EQ(parsed.start->cookies.size(), 1u);
  EXPECT_EQ(parsed.start->cookies[0].name, "sid");
  EXPECT_EQ(parsed.start->cookies[0].domain, "a.test");

  const auto refused = Parse({"KeshIE", "--cookies", bad}, "1");
  EXPECT_FALSE(refused.start);
  EXPECT_EQ(refused.status, 1);
  // The message leads with the program's name, the file and the line. The broken line is the third
  // because the empty line before it is counted.
  EXPECT_TRUE(refused.error.starts_with("KeshIE：" + bad + "：第 3 行：")) << refused.error;
  EXPECT_EQ(refused.error.find('\n'), refused.error.size() - 1) << refused.error;
  // An empty file name and a file that does not exist end the run with the same status as a bad
  // line.
  for (const std::string& missing :
       std::vector<std::string>{"--cookies=", "--cookies=" + (folder / "none.json").string()}) {
    const auto none = Parse({"KeshIE", missing}, "1");
    EXPECT_FALSE(none.start) << missing;
    EXPECT_EQ(none.status, 1) << missing;
  }
  EXPECT_NE(Parse({"KeshIE", "--help"}, "1").out.find("--cookies=文件"), std::string::npos);
  std::filesystem::remove_all(folder);
}

// An empty start does not by itself mean failure: here the status is 0 and error is empty, so a
// caller has to go by the status. Help also ends the run when a valid option stands before it.
TEST(CommandLine, HelpAndVersionEndTheRunWithoutAnError) {
  for (const char* help : {"--help", "-h"}) {
    const auto parsed = Parse({"KeshIE", "--popups=window", help}, "1.2.3");
    EXPECT_FALSE(parsed.start);
    EXPECT_EQ(parsed.status, 0);
    EXPECT_EQ(parsed.error, "");
    for (const char* named :
         {"用法", "[地址]", "--help", "--version", "--popups=block|this-window|window",
          "--script-errors=show|silent", "--automation", "--viewport", "--user-agent",
          "--color-scheme=light|dark", "--lang", "--time-zone"}) {
      EXPECT_NE(parsed.out.find(named), std::string::npos) << help << " " << named;
    }
  }
  const auto parsed = Parse({"KeshIE", "--version"}, "1.2.3");
  EXPECT_FALSE(parsed.start);
  EXPECT_EQ(parsed.status, 0);
  EXPECT_EQ(parsed.out, "KeshIE 1.2.3\n");
}

}  // namespace

namespace {

// Capture is a second optional inside start and is filled only when --screenshot is given; the
// delay of 500 ms and the timeout of 30 s are its defaults. Both optionals are tested before the
// fields are read.
TEST(CommandLine, ScreenshotAsksForACaptureOfTheAddress) {
  const auto plain = Parse({"KeshIE", "--screenshot=out/page.png", "a.test"}, "1");
  ASSERT_TRUE(plain.start && plain.start->capture) << plain.error;
  EXPECT_EQ(plain.start->capture->path, "out/page.png");
  EXPECT_EQ(plain.start->capture->delay_ms, 500);
  EXPECT_EQ(plain.start->capture->timeout_s, 30);
  // Without a size the path is returned as it was given; with one, the size goes between the name
  // and the extension.
  EXPECT_EQ(plain.start->capture->PathFor(std::nullopt), "out/page.png");
  EXPECT_FALSE(Parse({"KeshIE", "a.test"}, "1").start->capture.has_value());

  // One viewport: the page's size, one picture; more: a picture each, named by its size.
  const auto one = Parse({"KeshIE", "--screenshot=p.png", "--viewport=390x844", "a.test"}, "1");
  ASSERT_TRUE(one.start && one.start->capture);
  EXPECT_EQ(one.start->emulation.viewport, (emulation::Size{390, 844}));
  EXPECT_TRUE(one.start->capture->viewports.empty());
  const auto three =
      Parse({"KeshIE", "--screenshot=shots/p.png", "--viewport=390x844,768x1024,1280x800",
             "--screenshot-delay=0", "--screenshot-timeout=5", "a.test"},
            "1");
  ASSERT_TRUE(three.start && three.start->capture) << three.error;
  const auto& capture = *three.start->capture;
  // With several sizes the emulated viewport stays unset and the sizes are in capture.viewports;
  // with one it is the other way round. Code that takes pictures has to look at both places.
  EXPECT_EQ(three.start->emulation.viewport, std::nullopt);
  ASSERT_EQ(capture.viewports.size(), 3u);
  std::vector<std::string> paths;
  // The pictures keep the order of the option, and 390x844 with shots/p.png becomes
  // shots/p-390x844.png.
  for (const auto size : capture.viewports) paths.push_back(capture.PathFor(size));
  EXPECT_EQ(paths, (std::vector<std::string>{"shots/p-390x844.png", "shots/p-768x1024.png",
                                             "shots/p-1280x800.png"}));
  EXPECT_EQ(capture.delay_ms, 0);
  EXPECT_EQ(capture.timeout_s, 5);
}

// A capture needs an address, and the delay and timeout options need --screenshot. A list of sizes
// is refused without --screenshot, and with it a trailing comma or one bad size refuses the whole
// list. A delay of 0 is taken in the test above, but a timeout of 0 is refused here.
TEST(CommandLine, ABadCaptureIsOneLineAndNoStart) {
  struct Case {
    std::vector<std::string> args;
    const char* named;
  };
  const Case cases[] = {
      {{"--screenshot=p.png"}, "地址"},
      {{"--screenshot=", "a.test"}, "--screenshot"},
      {{"--viewport=390x844,768x1024", "a.test"}, "--viewport"},
      {{"--screenshot=p.png", "--viewport=390x844,", "a.test"}, "--viewport"},
      {{"--screenshot=p.png", "--viewport=390x844,9x9", "a.test"}, "--viewport"},
      {{"--screenshot=p.png", "--screenshot-delay=-1", "a.test"}, "--screenshot-delay"},
      {{"--screenshot=p.png", "--screenshot-delay=60001", "a.test"}, "--screenshot-delay"},
      {{"--screenshot=p.png", "--screenshot-delay=1.5", "a.test"}, "--screenshot-delay"},
      {{"--screenshot=p.png", "--screenshot-timeout=0", "a.test"}, "--screenshot-timeout"},
      {{"--screenshot=p.png", "--screenshot-timeout=x", "a.test"}, "--screenshot-timeout"},
      {{"--screenshot-delay=5", "a.test"}, "--screenshot-delay"},
      {{"--screenshot-timeout=5", "a.test"}, "--screenshot-timeout"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"KeshIE"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto parsed = Parse(args, "1");
    const std::string shown = testing::PrintToString(c.args);
    EXPECT_FALSE(parsed.start) << shown;
    EXPECT_EQ(parsed.status, 1) << shown;
    // The first row looks for the word for address, since what is wrong there is something left
    // out and not an option's value.
    EXPECT_NE(parsed.error.find(c.named), std::string::npos) << shown << parsed.error;
    EXPECT_EQ(parsed.error.find('\n'), parsed.error.size() - 1) << shown << parsed.error;
  }
  for (const char* named : {"--screenshot=", "--screenshot-delay=", "--screenshot-timeout="}) {
    EXPECT_NE(Parse({"KeshIE", "--help"}, "1").out.find(named), std::string::npos) << named;
  }
}

}  // namespace
