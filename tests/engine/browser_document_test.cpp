// The document model of the WebKit layer: what its snapshot of a page reads, and running
// scripts in the page.
#include "EngineFixture.h"

#include <string>
#include <variant>

namespace enginetest {
namespace {

struct DocumentCase {
  const char* name;
  std::string content_type;
  std::string page;
  bool is_html;
  std::string title;
  std::int32_t frames;  // through Application -> Document -> Frames -> Length
  bool has_body;
  std::string body_holds;  // part of the body markup
};

void PrintTo(const DocumentCase& c, std::ostream* out) {
  *out << c.name;
}

class DocumentModel : public EngineTest, public testing::WithParamInterface<DocumentCase> {};

std::int32_t FrameCount(browser::Browser& browser) {
  auto document = browser::ToDispatch(browser.Application()->Invoke("Document"));
  auto frames = browser::ToDispatch(document->Invoke("Frames"));
  return browser::ToInt32(frames->Invoke("Length"));
}

TEST_P(DocumentModel, ReadsTheLoadedDocument) {
  const DocumentCase& c = GetParam();
  server.Page("/f", "<title>F</title>f");
  server.Page("/pair", "<frameset rows='50%,50%'><frame src='/f'><frame src='/f'></frameset>");
  server.Page("/changer",
              "<script>parent.document.body.insertAdjacentHTML('beforeend', "
              "'<u>from the frame</u>')</script>");
  server.Page("/page", c.page, c.content_type);
  LoadAndWait("/page");

  auto document = Browser().Document();
  ASSERT_TRUE(document);
  auto html = document->AsHtmlDocument();
  if (!c.is_html) {
    EXPECT_EQ(html, nullptr);
    try {
      document->Invoke("Frames");
      ADD_FAILURE() << "a document of another kind knows Frames";
    } catch (const browser::UnknownMember& error) {
      EXPECT_EQ(error.Member(), "Frames");
    }
    return;
  }
  ASSERT_TRUE(html);
  EXPECT_EQ(html->Url(), server.Url("/page"));
  EXPECT_EQ(html->Title(), c.title);
  EXPECT_EQ(FrameCount(Browser()), c.frames);
  auto body = html->Body();
  ASSERT_EQ(body != nullptr, c.has_body);
  if (body) {
    EXPECT_NE(body->InnerHtml().find(c.body_holds), std::string::npos) << body->InnerHtml();
  }
}

const DocumentCase kDocuments[] = {
    {"PlainPageWithChineseTitle", "text/html; charset=utf-8",
     "<title>中文标题 – ok</title><body><b>x</b></body>", true, "中文标题 – ok", 0, true,
     "<b>x</b>"},
    // No charset from the server or the page: the layer's default charset keeps it intact.
    {"ChineseTitleWithoutCharset", "text/html", "<title>测试页</title>测试", true, "测试页", 0,
     true, "测试"},
    {"OneIframe", "text/html", "<title>I</title><body><iframe src='/f'></iframe></body>", true, "I",
     1, true, "<iframe"},
    // The top frameset's own three frames count, not those of the frameset inside one of them.
    {"FramesetOfThreeWithANestedFrameset", "text/html",
     "<title>T</title><frameset cols='*,*,*'><frame src='/f'><frame src='/pair'>"
     "<frame src='/f'></frameset>",
     true, "T", 3, true, "<frame"},
    {"BodyRemovedByThePage", "text/html",
     "<title>N</title><body><script>document.documentElement.removeChild(document.body)"
     "</script></body>",
     true, "N", 0, false, ""},
    // The snapshot is taken after the load handlers that the page set up.
    {"BodyChangedByTheLoadHandler", "text/html",
     "<title>L</title><body onload=\"document.body.innerHTML = '<i>late</i>'\">early</body>", true,
     "L", 0, true, "<i>late</i>"},
    // Changes of each kind after the body was first read, by the load handler or a frame.
    {"TextChangedByTheLoadHandler", "text/html",
     "<title>L</title><body onload=\"document.body.firstChild.data = 'late'\">early</body>", true,
     "L", 0, true, "late"},
    {"AttributeChangedByTheLoadHandler", "text/html",
     "<title>L</title><body onload=\"document.body.firstChild.className = 'late'\"><b>x</b></body>",
     true, "L", 0, true, "<b class=\"late\">x</b>"},
    {"InlineStyleChangedByTheLoadHandler", "text/html",
     "<title>L</title><body onload=\"document.body.firstChild.style.color = 'red'\"><b>x</b>"
     "</body>",
     true, "L", 0, true, "style=\"color: red;\""},
    {"BodyChangedByAFramesScript", "text/html",
     "<title>P</title><body><iframe src='/changer'></iframe></body>", true, "P", 1, true,
     "<u>from the frame</u>"},
    {"SvgDocument", "image/svg+xml",
     "<svg xmlns='http://www.w3.org/2000/svg'><title>S</title><rect width='5' height='5'/>"
     "</svg>",
     false, "", 0, false, ""},
    // An XHTML document is no HTMLDocument to the engine either.
    {"XhtmlDocument", "application/xhtml+xml",
     "<?xml version='1.0'?><html xmlns='http://www.w3.org/1999/xhtml'><head><title>X</title>"
     "</head></html>",
     false, "", 0, false, ""},
};

INSTANTIATE_TEST_SUITE_P(Pages, DocumentModel, testing::ValuesIn(kDocuments),
                         [](const testing::TestParamInfo<DocumentCase>& info) {
                           return std::string(info.param.name);
                         });

using DocumentModelBasics = EngineTest;

TEST_F(DocumentModelBasics, NoDocumentBeforeTheFirstLoadAndUnknownMembersAreNamed) {
  EXPECT_EQ(Browser().Document(), nullptr);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(Browser().Application()->Invoke("document")));
  try {
    Browser().Application()->Invoke("Documents");
    ADD_FAILURE() << "unknown member accepted";
  } catch (const browser::UnknownMember& error) {
    EXPECT_EQ(error.Member(), "Documents");
  }

  server.Page("/a", "<title>A</title>a");
  LoadAndWait("/a");
  const auto application = Browser().Application();
  EXPECT_EQ(Browser().Application(), application);
  auto document = browser::ToDispatch(application->Invoke("DOCUMENT"));
  ASSERT_TRUE(document);
  auto frames = browser::ToDispatch(document->Invoke("frames"));
  EXPECT_EQ(browser::ToInt32(frames->Invoke("LENGTH")), 0);
  EXPECT_THROW(frames->Invoke("Count"), browser::UnknownMember);
}

// The body of a page that stays loading after its parse (a picture that does not come) is
// known before the load completes, and stays what it was once the load has completed.
TEST_F(DocumentModelBasics, AParsedPageThatKeepsLoadingHasItsBodyBeforeItsLoad) {
  server.Stall("/picture");
  server.Page("/slow", "<title>S</title><body><b>parsed</b><img src='/picture'></body>");
  const auto body = [&] {
    const auto document = Browser().Document();
    const auto html = document ? document->AsHtmlDocument() : nullptr;
    const auto element = html ? html->Body() : nullptr;
    return element ? element->InnerHtml() : std::string();
  };
  Browser().Navigate(server.Url("/slow"));
  ASSERT_TRUE(test::WaitFor([&] { return body().find("<b>parsed</b>") != std::string::npos; }))
      << body();
  EXPECT_EQ(recorder.Count("DocumentComplete top"), 0);
  server.Release("/picture", "", "image/png");
  ASSERT_TRUE(test::WaitFor([&] { return recorder.Count("DocumentComplete top") > 0; }));
  EXPECT_NE(body().find("<b>parsed</b><img"), std::string::npos) << body();
}

TEST_F(DocumentModelBasics, TheDocumentOfAnEventIsTheOneThatRaisedIt) {
  server.Page("/a", "<title>A</title><b>a</b>");
  server.Page("/b", "<title>B</title><i>b</i>");
  std::vector<std::string> seen;
  Browser().DownloadComplete.connect(
      [&] { seen.push_back("parsed " + Browser().Document()->AsHtmlDocument()->Title()); });
  Browser().DocumentComplete.connect([&](const browser::DispatchPtr&) {
    seen.push_back("complete " + Browser().Document()->AsHtmlDocument()->Body()->InnerHtml());
  });
  LoadAndWait("/a");
  auto first = Browser().Document();
  LoadAndWait("/b");
  EXPECT_EQ(seen, (std::vector<std::string>{"parsed A", "complete <b>a</b>", "parsed B",
                                            "complete <i>b</i>"}));
  // A document object stays the document it was.
  EXPECT_EQ(first->AsHtmlDocument()->Title(), "A");
}

struct ScriptCase {
  const char* name;
  std::string code;
  std::optional<std::string> error_holds;  // none: the run succeeds
};

void PrintTo(const ScriptCase& c, std::ostream* out) {
  *out << c.name;
}

class ScriptRun : public EngineTest, public testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptRun, ReportsTheOutcome) {
  const ScriptCase& c = GetParam();
  server.Page("/a", "<title>A</title><p id='p'>a</p>");
  LoadAndWait("/a");
  for (const bool silent : {true, false}) {
    SCOPED_TRACE(silent ? "silent" : "not silent");
    test::ClearMessageBoxes();
    Browser().SetSilent(silent);
    const auto outcome = Exec(Browser(), c.code);
    Flush(Browser());
    if (!c.error_holds) {
      EXPECT_EQ(outcome, std::nullopt);
      EXPECT_TRUE(test::MessageBoxes().empty());
      continue;
    }
    ASSERT_TRUE(outcome);
    EXPECT_NE(outcome->find(*c.error_holds), std::string::npos) << *outcome;
    if (silent) {
      EXPECT_TRUE(test::MessageBoxes().empty());
      continue;
    }
    // One prompt, though the page also sees the error as an uncaught one.
    ASSERT_EQ(test::MessageBoxes().size(), 1u);
    const auto& box = test::MessageBoxes().front();
    EXPECT_EQ(box.caption, "脚本错误");
    EXPECT_EQ(box.icon, ui::MessageIcon::Warning);
    EXPECT_NE(box.text.find(*c.error_holds), std::string::npos) << box.text;
    EXPECT_NE(box.text.find(server.Url("/a")), std::string::npos) << box.text;
  }
}

const ScriptCase kScripts[] = {
    {"CleanScript", "document.title = 'changed'; 1 + 1", std::nullopt},
    {"ResultIsADomNode", "document.getElementById('p')", std::nullopt},
    {"ResultIsAFunction", "(function () {})", std::nullopt},
    {"SyntaxError", "var x = ;", "SyntaxError"},
    {"ThrownError", "throw new Error('boom')", "boom"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptRun, testing::ValuesIn(kScripts),
                         [](const testing::TestParamInfo<ScriptCase>& info) {
                           return std::string(info.param.name);
                         });

using PageScriptErrors = EngineTest;

TEST_F(PageScriptErrors, ShowOnlyWhileNotSilent) {
  server.Page("/throws", "<title>E</title><body><script>\n\nnosuchfunction();</script></body>");
  LoadAndWait("/throws");
  Flush(Browser());
  EXPECT_TRUE(test::MessageBoxes().empty());

  Browser().SetSilent(false);
  LoadAndWait("/throws");
  ASSERT_TRUE(test::WaitFor([] { return !test::MessageBoxes().empty(); }));
  Flush(Browser());
  ASSERT_EQ(test::MessageBoxes().size(), 1u);
  const auto& box = test::MessageBoxes().front();
  EXPECT_EQ(box.caption, "脚本错误");
  EXPECT_EQ(box.icon, ui::MessageIcon::Warning);
  EXPECT_NE(box.text.find("nosuchfunction"), std::string::npos) << box.text;
  EXPECT_NE(box.text.find(server.Url("/throws")), std::string::npos) << box.text;
  EXPECT_NE(box.text.find("3"), std::string::npos) << box.text;
}

// Errors in frames as well, and only while not silent: turning it on and off again takes
// effect for the documents loaded after it.
TEST_F(PageScriptErrors, FramesErrorsShowOnlyWhileNotSilent) {
  server.Page("/inner", "<body><script>\nframefunctionmissing();</script></body>");
  server.Page("/outer", "<title>O</title><body><iframe src='/inner'></iframe></body>");
  Browser().SetSilent(false);
  LoadAndWait("/outer");
  ASSERT_TRUE(test::WaitFor([] { return !test::MessageBoxes().empty(); }));
  Flush(Browser());
  ASSERT_EQ(test::MessageBoxes().size(), 1u);
  const std::string text = test::MessageBoxes().front().text;
  EXPECT_NE(text.find("framefunctionmissing"), std::string::npos) << text;
  EXPECT_NE(text.find(server.Url("/inner")), std::string::npos) << text;

  test::ClearMessageBoxes();
  Browser().SetSilent(true);
  LoadAndWait("/outer");
  Browser().SetSilent(false);
  Flush(Browser());
  EXPECT_TRUE(test::MessageBoxes().empty());
}

// Turned on, they show for the document already shown as well.
TEST_F(PageScriptErrors, TurnedOnShowForTheDocumentShown) {
  server.Page("/later",
              "<title>L</title><body><script>\nsetInterval(() => { if (window.go) "
              "{ window.go = false; latermissing(); } }, 5);</script></body>");
  LoadAndWait("/later");
  Browser().SetSilent(false);
  EXPECT_EQ(Exec(Browser(), "window.go = true"), std::nullopt);
  ASSERT_TRUE(test::WaitFor([] { return !test::MessageBoxes().empty(); }));
  Flush(Browser());
  ASSERT_EQ(test::MessageBoxes().size(), 1u);
  const std::string text = test::MessageBoxes().front().text;
  EXPECT_NE(text.find("latermissing"), std::string::npos) << text;
}

// A page's dialogs reach the user whatever Silent says, with the page's text and a prompt's
// starting text, and the page gets the user's answers.
TEST_F(PageScriptErrors, PageDialogsReachTheUserWhateverSilentSays) {
  server.Page("/dialogs",
              "<title>D</title><script>alert('a<b>'); document.title = confirm('c') + ' ' + "
              "prompt('p', 'start');</script>");
  for (const bool silent : {true, false}) {
    SCOPED_TRACE(silent ? "silent" : "not silent");
    Browser().SetSilent(silent);
    test::ClearMessageBoxes();
    test::AnswerPageDialogs([](const browser::PageDialog& dialog) {
      return browser::PageDialogAnswer{true, dialog.default_text + " typed", false};
    });
    LoadAndWait("/dialogs");
    EXPECT_EQ(Browser().Document()->AsHtmlDocument()->Title(), "true start typed");
    const auto& dialogs = test::PageDialogs();
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[0].kind, browser::PageDialog::Kind::Alert);
    EXPECT_EQ(dialogs[0].message, "a<b>");
    EXPECT_FALSE(dialogs[0].offer_block);
    EXPECT_EQ(dialogs[1].kind, browser::PageDialog::Kind::Confirm);
    EXPECT_EQ(dialogs[1].message, "c");
    EXPECT_TRUE(dialogs[1].offer_block);
    EXPECT_EQ(dialogs[2].kind, browser::PageDialog::Kind::Prompt);
    EXPECT_EQ(dialogs[2].default_text, "start");
  }
  // Dismissed, they answer as cancelled.
  test::ClearMessageBoxes();
  LoadAndWait("/dialogs");
  EXPECT_EQ(Browser().Document()->AsHtmlDocument()->Title(), "false null");
}

// Once the user stops a document's dialogs, the rest answer at once: a loop of a thousand
// alerts ends after the one tick. The next document's dialogs show again.
TEST_F(PageScriptErrors, StoppedDialogsEndADialogLoop) {
  server.Page("/loop",
              "<title>L</title><script>for (let i = 0; i < 1000; ++i) alert(i); "
              "document.title = 'ended';</script>");
  test::AnswerPageDialogs([](const browser::PageDialog& dialog) {
    return browser::PageDialogAnswer{true, "", dialog.offer_block};
  });
  LoadAndWait("/loop");
  EXPECT_EQ(Browser().Document()->AsHtmlDocument()->Title(), "ended");
  EXPECT_EQ(test::PageDialogs().size(), 2u);
  LoadAndWait("/loop");
  EXPECT_EQ(test::PageDialogs().size(), 4u);
}

// The leave-page question reaches the user: staying keeps the page and asks for nothing, leaving
// goes on to the address.
TEST_F(PageScriptErrors, TheLeavePageQuestionDecidesWhetherThePageIsLeft) {
  server.Page("/stay",
              "<title>S</title><body><script>onbeforeunload = e => { e.preventDefault(); "
              "e.returnValue = 'x'; };</script></body>");
  server.Page("/a", "<title>A</title>");
  LoadAndWait("/stay");
  // The engine asks only on a page that the user has used; a script run counts as that.
  ASSERT_EQ(Exec(Browser(), "document.body.click()"), std::nullopt);

  test::AnswerPageDialogs([](const browser::PageDialog&) {
    return browser::PageDialogAnswer{false, "", false};
  });
  Browser().Navigate(server.Url("/a"));
  ASSERT_TRUE(test::WaitFor([] { return !test::PageDialogs().empty(); }));
  EXPECT_EQ(test::PageDialogs()[0].kind, browser::PageDialog::Kind::LeavePage);
  Flush(Browser());
  EXPECT_EQ(Browser().Document()->AsHtmlDocument()->Title(), "S");
  EXPECT_EQ(server.Requests("/a"), 0);

  test::AnswerPageDialogs([](const browser::PageDialog&) {
    return browser::PageDialogAnswer{true, "", false};
  });
  LoadAndWait("/a");
  EXPECT_EQ(test::PageDialogs().size(), 2u);
  EXPECT_EQ(Browser().Document()->AsHtmlDocument()->Title(), "A");
}

// A browser that shows no dialogs (the hidden one) answers them at once.
TEST_F(PageScriptErrors, ABrowserWithoutDialogsAnswersThemAtOnce) {
  server.Page("/dialogs",
              "<title>D</title><script>alert('a'); document.title = confirm('c') + ' ' + "
              "prompt('p');</script>");
  Browser().SetAttended(false);
  test::AnswerPageDialogs([](const browser::PageDialog&) {
    return browser::PageDialogAnswer{true, "typed", false};
  });
  LoadAndWait("/dialogs");
  EXPECT_EQ(Browser().Document()->AsHtmlDocument()->Title(), "false null");
  EXPECT_TRUE(test::PageDialogs().empty());
}

}  // namespace
}  // namespace enginetest
