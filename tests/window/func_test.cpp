// The document routines over a scripted control: what each gives for each kind of document and
// each failure, and how a script run reports.
#include "window/Func.h"
#include "support/MessageBoxes.h"
#include "support/ScriptWait.h"
#include "support/ScriptedBrowser.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using test::Op;

// A routine's answer as text: its value, or "error:<message>" for a browser::Error.
template <typename Fn>
std::string Answer(Fn&& routine) {
  try {
    // The branch is chosen at compile time, because std::to_string does not accept the strings
    // that the other routines return.
    if constexpr (std::is_same_v<decltype(routine()), std::int32_t>) {
      return std::to_string(routine());
    } else {
      return routine();
    }
  } catch (const browser::Error& error) {
    return std::string("error:") + error.what();
  }
}

// RunScript's answer as text: "at once:" or "later:", then true or false, and "twice" when
// `done` was called more than once. Fails the test when it raises or never answers.
std::string ScriptAnswer(browser::Browser& browser, const std::string& script = "1+1") {
  // Declared outside the macro, whose statement has a scope of its own, and optional because a
  // throwing Run leaves nothing to look at.
  std::optional<test::ScriptWait> run;
  EXPECT_NO_THROW(run = test::ScriptWait::Run(browser, script));
  if (!run || !run->Wait(5s)) return "no answer";
  // Runs the loop once more after the first answer, so that a second call of the callback would be
  // counted before the count is read.
  test::DrainEvents();
  if (run->Answers() > 1) return "twice";
  // Ran() may be dereferenced here because Wait has confirmed an answer.
  return std::string(run->AnsweredAtOnce() ? "at once:" : "later:") +
         (*run->Ran() ? "true" : "false");
}

// "error" stands for any error; everything else must match exactly.
bool Matches(const std::string& expected, const std::string& actual) {
  if (expected == "error") return actual.starts_with("error:");
  return expected == actual;
}

// The fields differ from each other, so an answer taken from the wrong one shows. The address and
// title hold characters outside ASCII to check that they come through intact.
const test::HtmlPage kPage{.url = "http://a.test/页面?q=1",
                           .title = "测试页 — Title",
                           .frame_count = 3,
                           .body_html = "<b>x</b>"};

// One row of the table: how to prepare the control, then the expected answer of each routine as
// text. The first four go through Matches, where a bare "error" accepts any message; script must
// be equal to the letter.
struct DocumentCase {
  const char* name;
  std::function<void(test::ScriptedBrowser&)> setup;
  std::string url, title, frames, body, script;
};

TEST(FuncDocument, EachRoutineAnswersEachKindOfDocumentAndFailure) {
  // Builds a setup that changes its own copy of kPage, leaving the shared page as it was for the
  // other rows.
  const auto html_with = [](std::function<void(test::HtmlPage&)> change) {
    return [change](test::ScriptedBrowser& b) {
      auto page = kPage;
      change(page);
      b.SetHtmlDocument(page);
    };
  };
  // Builds a setup where the page is complete and one operation fails. A row then shows which
  // routines depend on that operation: a failing title read spoils the title column and no other.
  const auto html_failing = [](Op op) {
    return [op](test::ScriptedBrowser& b) {
      b.SetHtmlDocument(kPage);
      b.FailOn(op, "读取失败");
    };
  };
  const std::string url = kPage.url, title = kPage.title;
  const std::vector<DocumentCase> cases = {
      {"HTML document", html_with([](auto&) {}), url, title, "3", "<b>x</b>", "later:true"},
      {"no document", [](auto& b) { b.SetNoDocument(); }, "", "", "0", "", "at once:false"},
      {"no body element", html_with([](auto& p) { p.body_html.reset(); }), url, title, "3", "",
       "later:true"},
      {"no window", html_with([](auto& p) { p.has_window = false; }), url, title, "3", "<b>x</b>",
       "at once:false"},
      {"other kind", [](auto& b) { b.SetOtherDocument(); }, "error", "error", "error", "error",
       "at once:false"},
      {"other kind knowing Frames and Length",
       [](auto& b) {
         // Frame counting works by member name, so a document that is not HTML can still answer 2
         // here, while address, title and body remain errors.
         b.SetOtherDocument({.knows_frames = true, .knows_length = true, .length = 2});
       },
       "error", "error", "2", "error", "at once:false"},
      {"other kind knowing Frames only",
       [](auto& b) { b.SetOtherDocument({.knows_frames = true, .knows_length = false}); }, "error",
       "error", "error", "error", "at once:false"},
      {"Document fails",
       [](auto& b) {
         // Here the document itself cannot be read, so the four reading routines pass the error
         // on. The script run raises nothing and answers false at once.
         b.SetHtmlDocument(kPage);
         b.FailOn(Op::Document, "读取失败");
       },
       "error:读取失败", "error:读取失败", "error:读取失败", "error:读取失败", "at once:false"},
      {"URL read fails", html_failing(Op::Url), "error:读取失败", title, "3", "<b>x</b>",
       "later:true"},
      {"title read fails", html_failing(Op::Title), url, "error:读取失败", "3", "<b>x</b>",
       "later:true"},
      {"body read fails", html_failing(Op::Body), url, title, "3", "error:读取失败", "later:true"},
      {"innerHTML read fails", html_failing(Op::InnerHtml), url, title, "3", "error:读取失败",
       "later:true"},
      {"Frames fails", html_failing(Op::Frames), url, title, "error:读取失败", "<b>x</b>",
       "later:true"},
      {"Length fails", html_failing(Op::Length), url, title, "error:读取失败", "<b>x</b>",
       "later:true"},
      {"parentWindow fails", html_failing(Op::ParentWindow), url, title, "3", "<b>x</b>",
       "at once:false"},
      {"execScript throws", html_failing(Op::ExecScript), url, title, "3", "<b>x</b>",
       "at once:false"},
      {"script error",
       [](auto& b) {
         // The run starts and then fails in the engine, hence "later:false". When execScript
         // itself throws, the answer is "at once:false".
         b.SetHtmlDocument(kPage);
         b.script_outcome = test::ScriptOutcome::Fail("SyntaxError: Unexpected token ';'");
       },
       url, title, "3", "<b>x</b>", "later:false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new control for each row, so that a failure set up for one does not carry over to the
    // next.
    test::ScriptedBrowser browser;
    c.setup(browser);
    EXPECT_PRED2(Matches, c.url, Answer([&] { return Func::GetDocUrl(browser); }));
    EXPECT_PRED2(Matches, c.title, Answer([&] { return Func::GetDocTitle(browser); }));
    EXPECT_PRED2(Matches, c.frames, Answer([&] { return Func::GetFrameCount(browser); }));
    EXPECT_PRED2(Matches, c.body, Answer([&] { return Func::GetBodyHtml(browser); }));
    EXPECT_EQ(ScriptAnswer(browser), c.script);
  }
  // Covers the whole table: the routines report by exception or answer, and no row opens a message
  // box.
  EXPECT_TRUE(test::MessageBoxes().empty());
}

TEST(FuncRunScript, HandsTheCodeUnchangedAsJavaScriptToTheTopWindow) {
  test::ScriptedBrowser browser;
  browser.SetHtmlDocument(kPage);
  // Quotes, a line break, Chinese text and a trailing space would each reveal trimming, escaping
  // or re-encoding on the way to the engine.
  const std::string code = "document.title = '中文';\n  x = 1 ";
  EXPECT_EQ(ScriptAnswer(browser, code), "later:true");
  EXPECT_EQ(browser.scripts, (std::vector<test::ScriptRun>{{code, "javascript"}}));
}

TEST(FuncRunScript, AnswersWhenTheEngineCompletesAHeldRun) {
  test::ScriptedBrowser browser;
  browser.SetHtmlDocument(kPage);
  // Held runs stay pending until CompleteHeldScript is called, so the test decides when each one
  // ends.
  browser.script_outcome = test::ScriptOutcome::Hold();
  const auto a = test::ScriptWait::Run(browser, "a()");
  const auto b = test::ScriptWait::Run(browser, "b()");
  test::DrainEvents();
  // Running the loop is not enough to produce an answer while the engine holds the runs.
  EXPECT_EQ(a.Answers() + b.Answers(), 0);
  ASSERT_EQ(browser.HeldScripts(), 2u);

  // Completes the run held longest. With an error text, a() answers false while b() goes on
  // waiting; the call without a text then lets b() succeed.
  browser.CompleteHeldScript("ReferenceError: a is not defined");
  EXPECT_EQ(a.Ran(), false);
  EXPECT_EQ(b.Answers(), 0);
  browser.CompleteHeldScript();
  EXPECT_EQ(b.Ran(), true);
  EXPECT_EQ(a.Answers() + b.Answers(), 2);
}

TEST(FuncRunScript, AnswersFalseWhenTheControlGoesAwayWhileARunIsHeld) {
  // Lives outside the inner block so that it outlasts the control. Leaving the block destroys the
  // browser with the run still held.
  std::optional<test::ScriptWait> run;
  {
    test::ScriptedBrowser browser;
    browser.SetHtmlDocument(kPage);
    browser.script_outcome = test::ScriptOutcome::Hold();
    run = test::ScriptWait::Run(browser, "a()");
  }
  ASSERT_TRUE(run->Wait(5s));
  test::DrainEvents();
  // Going away must give exactly one answer. None would leave the caller waiting, and two would
  // report the same run twice.
  EXPECT_EQ(run->Answers(), 1);
  EXPECT_EQ(run->Ran(), false);
}

// Answers every late-bound name with the next object of the chain, the last one with a
// number, and notes the names it was asked.
class Chain : public browser::Dispatch {
 public:
  // Keeps a reference to the list, so each link of the chain writes to the same one. The list has
  // to outlive the links.
  Chain(std::vector<std::string>& asked, int depth) : asked_(asked), depth_(depth) {}
  browser::Value Invoke(std::string_view member) override {
    asked_.emplace_back(member);
    // Starting from depth 2, the first name gives a link of depth 1, the second a link of depth 0,
    // and the third the number 7.
    if (depth_ == 0) return std::int64_t{7};
    return browser::DispatchPtr(std::make_shared<Chain>(asked_, depth_ - 1));
  }

 private:
  std::vector<std::string>& asked_;
  int depth_;
};

// A control whose own document property holds nothing, while its automation object knows one.
class LateBoundOnly : public test::ScriptedBrowser {
 public:
  browser::DispatchPtr Application() override { return application_; }
  // Stands before application_, whose initialiser passes a reference to it, so it is constructed
  // first and destroyed last.
  std::vector<std::string> asked;

 private:
  browser::DispatchPtr application_ = std::make_shared<Chain>(asked, 2);
};

TEST(FuncFrameCount, AsksTheAutomationObjectForDocumentFramesLength) {
  LateBoundOnly browser;
  EXPECT_EQ(Func::GetFrameCount(browser), 7);
  // The order matters as much as the names: each is asked of the object that the previous one
  // returned.
  EXPECT_EQ(browser.asked, (std::vector<std::string>{"Document", "Frames", "Length"}));
}

TEST(FuncFrameCount, AMissingMemberIsAnErrorNamingIt) {
  // The first document fails at Frames. The second gets past Frames and fails one step later, at
  // Length.
  const std::vector<std::pair<test::OtherDocument, std::string>> cases = {
      {{.knows_frames = false}, "Frames"},
      {{.knows_frames = true, .knows_length = false}, "Length"},
  };
  for (const auto& [other, member] : cases) {
    SCOPED_TRACE(member);
    test::ScriptedBrowser browser;
    browser.SetOtherDocument(other);
    // Written out instead of using EXPECT_THROW because the caught error is examined: the member's
    // name must be in Member() and in the message too.
    try {
      Func::GetFrameCount(browser);
      ADD_FAILURE() << "no error";
    } catch (const browser::UnknownMember& error) {
      EXPECT_EQ(error.Member(), member);
      EXPECT_NE(std::string(error.what()).find(member), std::string::npos);
    }
  }
}

TEST(FuncShellOpen, ATargetThatNothingOpensRaisesNothing) {
  Gtk::Window owner;
  owner.show();
  // Three ways for a target to lead nowhere, each tried with an owner window and without one.
  for (const char* target : {"keshie-unhandled-scheme:nothing", "", "/nonexistent/keshie.xyz"}) {
    SCOPED_TRACE(target);
    EXPECT_NO_THROW(Func::ShellOpen(&owner, target));
    EXPECT_NO_THROW(Func::ShellOpen(nullptr, target));
  }
  // Lets anything the calls left in the main loop run first, so that a late message box would be
  // caught too.
  test::DrainEvents();
  EXPECT_TRUE(test::MessageBoxes().empty());
}

}  // namespace
