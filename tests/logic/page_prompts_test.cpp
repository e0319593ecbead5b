// The page's prompts for sequences of what the page, the engine and the user do and what the
// control is asked: which boxes show (and whether they offer to stop the document's dialogs),
// how each prompt ends, and what is left open.
#include "browser/PagePrompts.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using browser::PagePrompts;
using Lines = std::vector<std::string>;

// The prompts of one page, each named by the test, and what happened to them.
struct Page {
  PagePrompts prompts;
  // Filled as a box shows, and an entry stays after its prompt has ended, so a step can still send
  // a late answer. Naming a prompt whose box never showed throws from at().
  std::map<std::string, PagePrompts::Id> ids;
  Lines log;

  void Log(std::string line) { log.push_back(std::move(line)); }

  // The function handed back logs when PagePrompts closes the box itself; a prompt that the user
  // answers logs no "box closed". The closures hold `this`, so a Page must stay where it was built
  // while its prompts are open.
  PagePrompts::ShowBox Box(const std::string& name, const std::string& how) {
    return [this, name, how](PagePrompts::Id id) {
      ids[name] = id;
      Log(name + " box" + how);
      return std::function<void()>([this, name] { Log(name + " box closed"); });
    };
  }
  // The three ends are taken, in order, when the prompt is closed from outside, when its box fails
  // to show, and when the engine gives it up. The dialog needs the same answer in the first two
  // cases; the third is empty, and no sequence here gives up a dialog.
  PagePrompts::Ends DialogEnds(const std::string& name) {
    const auto unanswered = [this, name] { Log(name + " answered as unshown"); };
    return {unanswered, unanswered, {}};
  }
  // Each end logs its own words, so the log tells which way a login went: a command or a new
  // document cancels it, a failed box lets it go on without a login, and GivenUp lets it go.
  PagePrompts::Ends LoginEnds(const std::string& name) {
    return {[this, name] { Log(name + " cancelled"); },
            [this, name] { Log(name + " goes on without a login"); },
            [this, name] { Log(name + " let go"); }};
  }

  // Names follow the order of OpenPrompts. A prompt whose box did not record its id is passed
  // over, so tests with their own boxes ask OpenPrompts directly.
  Lines Open() const {
    Lines names;
    for (const auto id : prompts.OpenPrompts()) {
      for (const auto& [name, named] : ids) {
        if (named == id) names.push_back(name);
      }
    }
    return names;
  }
};

using Step = std::function<void(Page&)>;

Step Dialog(const std::string& name) {
  return [name](Page& page) {
    // Empty means that the dialogs are stopped and no prompt is to be opened; otherwise the value
    // tells whether to offer the stop. In a fresh document d1 gets false, d2 gets true, and after
    // a stop d3 gets nothing.
    const auto offer_block = page.prompts.DialogAsked();
    if (!offer_block) {
      page.Log(name + " answered at once");
      return;
    }
    page.prompts.Open(PagePrompts::Kind::Dialog, page.DialogEnds(name),
                      page.Box(name, *offer_block ? " offering to stop dialogs" : ""));
  };
}
Step Login(const std::string& name) {
  return [name](Page& page) {
    // Logins skip DialogAsked, so they neither count towards the offer nor are stopped: in l1, d1,
    // l2, d2 it is d2 that first offers the stop.
    page.prompts.Open(PagePrompts::Kind::Login, page.LoginEnds(name), page.Box(name, ""));
  };
}
Step Answer(const std::string& name, bool stop_dialogs = false) {
  return [name, stop_dialogs](Page& page) {
    // False once the prompt has ended, in whatever way; returning here keeps a late answer from
    // stopping the dialogs too.
    if (!page.prompts.Answered(page.ids.at(name))) {
      page.Log(name + " answer ignored");
      return;
    }
    page.Log(name + " answered");
    if (stop_dialogs) page.prompts.StopDialogs();
  };
}
Step AnswerStopping(const std::string& name) {
  return Answer(name, true);
}
Step GiveUp(const std::string& name) {
  return [name](Page& page) { page.prompts.GivenUp(page.ids.at(name)); };
}
Step Commanded() {
  return [](Page& page) {
    page.Log("commanded");
    page.prompts.Commanded();
  };
}
Step Committed() {
  return [](Page& page) {
    page.Log("committed");
    page.prompts.DocumentCommitted();
  };
}

struct Sequence {
  const char* name;
  std::vector<Step> steps;
  Lines expected;
  Lines open;  // left open at the end
  bool dialogs_stopped = false;
};

void PrintTo(const Sequence& s, std::ostream* out) {
  *out << s.name;
}

// A command closes dialogs before logins, each kind in the order it opened, and a box before its
// prompt's end: l1, d1, l2, d2 close as d1, d2, l1, l2. Names must be unique and hold only
// letters, digits and underscores, as they become test names.
const Sequence kSequences[] = {
    {"AnAnswerEndsItsPromptOnce",
     {Dialog("d1"), Login("l1"), Answer("d1"), Answer("l1"), Answer("d1"), Commanded()},
     {"d1 box", "l1 box", "d1 answered", "l1 answered", "d1 answer ignored", "commanded"},
     {}},
    {"TheStopIsOfferedFromTheDocumentsSecondDialogOn",
     {Dialog("d1"), Answer("d1"), Dialog("d2"), Answer("d2"), Dialog("d3")},
     {"d1 box", "d1 answered", "d2 box offering to stop dialogs", "d2 answered",
      "d3 box offering to stop dialogs"},
     {"d3"}},
    // A page that alerts in a loop: once the user stops its dialogs, the rest are answered at
    // once, until the next document.
    {"ADialogLoopStoppedByTheBox",
     {Dialog("d1"), Answer("d1"), Dialog("d2"), AnswerStopping("d2"), Dialog("d3"), Dialog("d4"),
      Dialog("d5")},
     {"d1 box", "d1 answered", "d2 box offering to stop dialogs", "d2 answered",
      "d3 answered at once", "d4 answered at once", "d5 answered at once"},
     {},
     true},
    {"StoppedDialogsStayStoppedThroughACommand",
     {Dialog("d1"), Answer("d1"), Dialog("d2"), AnswerStopping("d2"), Commanded(), Dialog("d3")},
     {"d1 box", "d1 answered", "d2 box offering to stop dialogs", "d2 answered", "commanded",
      "d3 answered at once"},
     {},
     true},
    {"TheNextDocumentCountsAndShowsItsDialogsAnew",
     {Dialog("d1"), Answer("d1"), Dialog("d2"), AnswerStopping("d2"), Committed(), Dialog("d3"),
      Answer("d3"), Dialog("d4")},
     {"d1 box", "d1 answered", "d2 box offering to stop dialogs", "d2 answered", "committed",
      "d3 box", "d3 answered", "d4 box offering to stop dialogs"},
     {"d4"}},
    {"ACommandClosesAnOpenLogin",
     {Login("l1"), Commanded(), Answer("l1")},
     {"l1 box", "commanded", "l1 box closed", "l1 cancelled", "l1 answer ignored"},
     {}},
    {"ACommandClosesEveryDialogThenEveryLogin",
     {Login("l1"), Dialog("d1"), Login("l2"), Dialog("d2"), Commanded(), Answer("d2")},
     {"l1 box", "d1 box", "l2 box", "d2 box offering to stop dialogs", "commanded", "d1 box closed",
      "d1 answered as unshown", "d2 box closed", "d2 answered as unshown", "l1 box closed",
      "l1 cancelled", "l2 box closed", "l2 cancelled", "d2 answer ignored"},
     {}},
    // The logins of the document that has gone are cancelled; a dialog stays with its page.
    {"ACommittedDocumentClosesTheLoginsLeftOpen",
     {Dialog("d1"), Login("l1"), Committed(), Dialog("d2")},
     {"d1 box", "l1 box", "committed", "l1 box closed", "l1 cancelled", "d2 box"},
     {"d1", "d2"}},
    {"ALoginThatTheEngineGaveUpIsClosedAndNotAnswered",
     {Login("l1"), Login("l2"), GiveUp("l1"), GiveUp("l1"), Answer("l1"), Commanded()},
     {"l1 box", "l2 box", "l1 let go", "l1 box closed", "l1 answer ignored", "commanded",
      "l2 box closed", "l2 cancelled"},
     {}},
    {"NothingOpenNothingClosed", {Commanded(), Committed()}, {"commanded", "committed"}, {}},
};

class PagePromptsTest : public testing::TestWithParam<Sequence> {};

TEST_P(PagePromptsTest, ShowsAndEndsEachPromptOnce) {
  const Sequence& s = GetParam();
  Page page;
  for (const Step& step : s.steps) step(page);
  // The log is compared whole, so an end that comes twice or out of order fails as surely as a
  // missing one.
  EXPECT_EQ(page.log, s.expected);
  EXPECT_EQ(page.Open(), s.open);
  EXPECT_EQ(page.prompts.DialogsStopped(), s.dialogs_stopped);
}

INSTANTIATE_TEST_SUITE_P(Pages, PagePromptsTest, testing::ValuesIn(kSequences),
                         [](const testing::TestParamInfo<Sequence>& info) {
                           return std::string(info.param.name);
                         });

// What happens while a box is on its way: the window may answer it at once, a command may come
// first, or the box may fail to show.
TEST(PagePromptsWhileABoxShows, AnAnswerGivenAsItShowsEndsThePrompt) {
  Page page;
  page.prompts.Open(PagePrompts::Kind::Dialog, page.DialogEnds("d1"), [&](PagePrompts::Id id) {
    // The answer comes before Open has the function that closes the box. The prompt must be over
    // by then, leaving the later command nothing to do: neither an end nor a closing is logged.
    page.Log(page.prompts.Answered(id) ? "d1 answered" : "d1 answer ignored");
    return std::function<void()>([&] { page.Log("d1 box closed"); });
  });
  page.prompts.Commanded();
  EXPECT_EQ(page.log, (Lines{"d1 answered"}));
  EXPECT_TRUE(page.prompts.OpenPrompts().empty());
}

TEST(PagePromptsWhileABoxShows, ACommandThatComesFirstClosesTheBoxOnceShown) {
  Page page;
  page.prompts.Open(PagePrompts::Kind::Login, page.LoginEnds("l1"), [&](PagePrompts::Id) {
    // The prompt ends at once, but its box has no closing function yet; that one is run once it is
    // handed back. Hence "l1 cancelled" comes before "l1 box closed", the reverse of the usual
    // order.
    page.prompts.Commanded();
    return std::function<void()>([&] { page.Log("l1 box closed"); });
  });
  page.prompts.Commanded();
  EXPECT_EQ(page.log, (Lines{"l1 cancelled", "l1 box closed"}));
  EXPECT_TRUE(page.prompts.OpenPrompts().empty());
}

TEST(PagePromptsWhileABoxShows, ABoxThatFailsToShowEndsItsPromptUnshown) {
  Page page;
  const auto failing = [](PagePrompts::Id) -> std::function<void()> {
    throw std::runtime_error("no box");
  };
  EXPECT_THROW(page.prompts.Open(PagePrompts::Kind::Dialog, page.DialogEnds("d1"), failing),
               std::runtime_error);
  EXPECT_THROW(page.prompts.Open(PagePrompts::Kind::Login, page.LoginEnds("l1"), failing),
               std::runtime_error);
  // Both prompts took their second end before the exception left Open; the command must find
  // nothing to end again.
  page.prompts.Commanded();
  EXPECT_EQ(page.log, (Lines{"d1 answered as unshown", "l1 goes on without a login"}));
  EXPECT_TRUE(page.prompts.OpenPrompts().empty());
}

// A prompt that the page asks for while the others close (as their pages are answered) is not
// closed with them.
TEST(PagePromptsClosing, APromptOpenedWhileOthersCloseStaysOpen) {
  Page page;
  Login("l1")(page);
  // Opened without DialogAsked, so d1 is not counted, and d2, asked for from within its end, shows
  // as a first dialog without the offer.
  page.prompts.Open(PagePrompts::Kind::Dialog,
                    {[&] {
                       page.Log("d1 answered as unshown");
                       Dialog("d2")(page);
                     },
                     {},
                     {}},
                    page.Box("d1", ""));
  // The closing must keep to the prompts that were open when it began: d2 shows between d1's end
  // and l1's closing and is still open afterwards.
  Commanded()(page);
  EXPECT_EQ(page.log, (Lines{"l1 box", "d1 box", "commanded", "d1 box closed",
                             "d1 answered as unshown", "d2 box", "l1 box closed", "l1 cancelled"}));
  EXPECT_EQ(page.Open(), (Lines{"d2"}));
}

}  // namespace
