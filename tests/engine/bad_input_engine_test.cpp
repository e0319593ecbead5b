// Bad input against the whole program over the real engine: addresses, scripts, pages and
// address-service answers that a tester's browser must survive. Each case says what the
// program must do; after every case the window must still work and have lost nothing.
#include "engine/WindowFixture.h"
#include "support/Input.h"
#include "support/ScriptWait.h"
#include "support/Wait.h"

#include <glibmm/main.h>
#include <gtkmm/container.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using enginetest::Html;
using enginetest::WindowTest;
using namespace std::chrono_literals;

// Runs one parameterized test over a table of cases, each a plain record of what to serve, what to
// do and how long to wait. For each case the test body first lets the case set up the server, then
// opens the window, loads a normal page, calls the case's function and finally checks that the
// window still loads pages and has kept its history. The cases work through the fixture they are
// handed: they type addresses, run scripts in the visible page and read the panels. The record of
// message boxes is shared with the support code, so a case that provokes boxes has to clear them
// before it returns, or the closing check fails.
int VisibleToplevels() {
  int count = 0;
  for (const Gtk::Window* window : Gtk::Window::list_toplevels()) {
    // The toolkit's list also holds toplevels that are not shown, so only visible ones count.
    // Cases compare this number with one taken before their page runs, not with a fixed value.
    if (window->get_visible()) ++count;
  }
  return count;
}

// An aggregate, filled by position in the table, so the order of the members matters. The last two
// have defaults, which lets most cases end with their function.
struct BadInput {
  // Becomes the end of the test's name, so it has to be unique in the table and made of letters,
  // digits or underscores.
  const char* name;
  const char* must;  // what the program must do
  // Serves what the case needs before the window is built (the address services).
  std::function<void(test::TestServer&)> serve;
  // Called once the window is open and has loaded the normal page. A failed ASSERT in it leaves
  // only this function; the checks after the case still run.
  std::function<void(WindowTest&)> run;
  // When true, the probe has ended before the case runs, so the case may read the address panel
  // without waiting.
  bool wait_for_probe = true;
  // How long each probe stage waits for its page. A case whose page is slow to parse on a
  // busy machine waits long enough for the page itself to end the stage: the page holds up
  // the process that the visible browser shares until it has been parsed.
  std::chrono::milliseconds stage_timeout = 3s;
};

// Names the case in test output.
[[maybe_unused]] void PrintTo(const BadInput& c, std::ostream* out) {
  *out << c.name;
}

// Keeps the texts alone, without captions or the question flag; used for failure messages and to
// compare the texts themselves.
std::vector<std::string> BoxTexts() {
  std::vector<std::string> texts;
  for (const auto& box : test::MessageBoxes()) texts.push_back(box.text);
  return texts;
}

// Looks at the boxes recorded since the last clearing. Open clears the record as its last step, so
// boxes from the window's start and its probe are not counted here.
void ExpectNoBoxes() {
  EXPECT_TRUE(test::MessageBoxes().empty()) << testing::PrintToString(BoxTexts());
}

// Types an address that loads nothing or fails; the normal page after it proves that it has
// been dealt with.
void TypeThen(WindowTest& t, const std::string& typed) {
  // Nothing here waits for a load, so a caller that loops over addresses may type the next one
  // while the last is still being dealt with.
  t.Go(typed);
  EXPECT_TRUE(t.Window().get_visible()) << typed;
}

// Runs the script box's text with the Execute button; the button must come back at once.
void Execute(WindowTest& t, const std::string& script) {
  t.Window().CbbJs.get_entry()->set_text(script);
  // The click runs its handlers before it returns, so a handler that waited for an endless script
  // to finish would hold the test here.
  t.Window().BtnExec.clicked();
}

// Runs the code in the visible page and waits for its outcome.
std::optional<bool> Ran(WindowTest& t, const std::string& code, std::chrono::milliseconds wait) {
  // Callers compare the result with true, which an empty optional does not equal: a run without an
  // outcome fails the check just as a false one does.
  return test::RunAndWait(*t.Window().IE, code, wait);
}

// The question about the unresponsive page, answered yes, and the page of our own after it.
void StopTheScriptWhenAsked(WindowTest& t, Gtk::Button& command) {
  // Set before the click, because the question may come up at any time after it.
  test::AnswerQuestions(true);
  // Stop comes on with the load's start, which the window hears after the page's first request
  // may have reached the server.
  ASSERT_TRUE(test::WaitFor([&] { return command.get_sensitive(); }));
  command.clicked();
  ASSERT_TRUE(test::WaitFor([] { return !test::MessageBoxes().empty(); }, 10s))
      << "the engine never reported the page unresponsive";
  EXPECT_TRUE(test::MessageBoxes()[0].question);
  EXPECT_EQ(test::MessageBoxes()[0].caption, "网页没有响应");
  // DocBody gives an empty string when the document cannot be read, so this can go on polling
  // while one document replaces the other.
  ASSERT_TRUE(
      test::WaitFor([&] { return t.DocBody().find("页面脚本已被停止") != std::string::npos; }));
  EXPECT_FALSE(t.Window().BtnStop.get_sensitive());
  // The question was expected. Left in the record, it would fail the callers' own check for boxes
  // and the one at the end of the test.
  test::ClearMessageBoxes();
}

// The default type names UTF-8 because the pages here hold Chinese text, including the marker that
// stands before the address.
test::Response Answer(std::string body, std::string type = "text/html; charset=utf-8") {
  test::Response response;
  response.content_type = std::move(type);
  response.body = std::move(body);
  return response;
}

// Serves the primary address service's page.
std::function<void(test::TestServer&)> Primary(test::Response response) {
  // The response is captured by value, as the table outlives the expression that made it, and each
  // request is answered with a copy. Open sets the primary service to this server's root, which is
  // why a handler for this path is what the probe reaches.
  return [response](test::TestServer& server) {
    server.Handle("/ip2city.asp", [response](const test::Request&) { return response; });
  };
}

std::string Garbage(std::size_t size) {
  std::string bytes(size, '\0');
  // A fixed seed gives the same bytes in each run, so a failure can be repeated.
  unsigned state = 12345;
  for (char& c : bytes) {
    // Unsigned arithmetic wraps on overflow, which the generator relies on. The byte is taken from
    // bit 16 up, since the lowest bits of such a generator repeat after a few steps. With 32-bit
    // unsigned, the first state is 3554416254; shifted right by 16 it is 54236, whose low byte is
    // 0xDC.
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 16);
  }
  return bytes;
}

const std::vector<BadInput>& Cases() {
  // Built at the first call and kept to the end of the run, so the reference stays valid.
  static const std::vector<BadInput> cases = {
      {"EmptyAndBlankAddresses",
       "load nothing, show nothing, keep the current page",
       {},
       [](WindowTest& t) {
         ASSERT_TRUE(t.GoAndWait("/normal"));
         t.Go("");
         t.Go("   \t ");
         // Lets anything that the two addresses may have queued run first; otherwise the checks
         // could pass before its effect shows.
         test::DrainEvents();
         EXPECT_EQ(t.DocUrl(), t.server.Url("/normal"));
         EXPECT_EQ(t.Panel(TF_Web::StatePanel), "状态：已完成！");
         ExpectNoBoxes();
       }},
      {"VeryLongAddress",
       "a 100 KB address loads or fails as a page, without a box or a hang",
       {},
       [](WindowTest& t) {
         t.server.Handle("/long",
                         [](const test::Request&) { return Answer(Html("长地址", "long")); });
         // The normal page left the completed text in this panel. Without emptying it, the wait
         // below would succeed at once on the old text. GoAndWait does the same, but it also
         // demands the typed address, which a failed load need not show.
         t.Window().StatusBar1.Panel(TF_Web::StatePanel).set_text("");
         t.Go(t.server.Url("/long?") + std::string(100 * 1024, 'a'));
         EXPECT_TRUE(t.Completed());
         ExpectNoBoxes();
       }},
      {"MalformedAndUnknownAddresses",
       "malformed addresses and unknown schemes fail quietly; no box, no hang",
       {},
       [](WindowTest& t) {
         // Among these are an unclosed IPv6 bracket, a space in the host, bad percent escapes,
         // schemes that nothing handles, and a port above 65535.
         for (const char* typed :
              {"http://[::1", "http://exa mple.test/", "http://%zz%/", "::::", "http://:0/",
               "foo://bar", "keshie-unknown:thing", "http://127.0.0.1:99999/"}) {
           TypeThen(t, typed);
         }
         ASSERT_TRUE(t.GoAndWait("/normal"));
         ExpectNoBoxes();
       }},
      {"ScriptAddresses",
       "javascript: typed in the address box never closes the main window",
       {},
       [](WindowTest& t) {
         ASSERT_TRUE(t.GoAndWait("/normal"));
         // The last script leaves a mark on the window object for the wait below. Its void
         // matters: a script address that yields a string may have the string put in place of the
         // page, and the mark would go with it.
         for (const char* typed : {"javascript:window.close()", "javascript:void(self.close())",
                                   "javascript:delete window.close;close()", "javascript:alert(1)",
                                   "javascript:document.title='<b>js</b>'",
                                   "JavaScript:", "javascript:void(window.typedLast = 1)"}) {
           TypeThen(t, typed);
         }
         // The engine runs typed scripts later, in order; the next page must not come before
         // the last of them, which would stop its load.
         EXPECT_TRUE(test::WaitFor(
             [&] { return Ran(t, "if (!window.typedLast) throw 0", 5s) == true; }, 10s))
             << "the page no longer runs scripts";
         ExpectNoBoxes();
       }},
      {"MegabyteScript",
       "a 1 MB script runs from the console",
       {},
       [](WindowTest& t) {
         ASSERT_TRUE(t.GoAndWait("/normal"));
         std::string script = "window.big = 0;";
         while (script.size() < 1024 * 1024) script += "window.big += 1;";
         // Recovers how many additions were appended: the first statement has 15 characters and
         // each addition 16. The loop stops at the first length of 1048576 or more, which is 15 +
         // 16 * 65536 = 1048591, so this gives 65536.
         const std::size_t adds = (script.size() - 15) / 16;
         // Through the routine that the console runs its scripts with: the script box itself
         // holds at most 65,535 characters, the toolkit's limit for an entry.
         EXPECT_EQ(Ran(t, script, 10s), true);
         // A second run reads the variable that the first left on the window. The exact sum shows
         // that the whole script ran, not just its beginning.
         EXPECT_EQ(Ran(t, "if (window.big !== " + std::to_string(adds) + ") throw 0;", 10s), true);
         ExpectNoBoxes();
       }},
      {"EndlessConsoleScript",
       "an endless script from the console does not block the window; Stop offers to stop it",
       {},
       [](WindowTest& t) {
         t.server.Page("/console", Html("控制台", "<p>console</p>"));
         ASSERT_TRUE(t.GoAndWait("/console"));
         Execute(t, "for (;;) {}");
         // The window goes on: its own loop runs and a control answers at once.
         bool turned = false;
         Glib::signal_idle().connect_once([&] { turned = true; });
         EXPECT_TRUE(test::WaitFor([&] { return turned; }, 1s));
         t.Window().CbbUrl.get_entry()->set_text("still typing");
         EXPECT_EQ(t.Window().CbbUrl.get_entry_text(), "still typing");
         // This page has completed, and after a completed load BtnStop is insensitive, so the
         // question is brought up through BtnRef instead.
         StopTheScriptWhenAsked(t, t.Window().BtnRef);
         // The run that never ended has been reported now (no box: prompts are off).
         ExpectNoBoxes();
       }},
      {"EndlessPageScript",
       "a page that never finishes loading: Stop offers to stop its script",
       {},
       [](WindowTest& t) {
         // The page asks for /busy just before it starts its loop.
         t.server.Page("/busy", "");
         t.server.Page("/endless", Html("死循环",
                                        "<p>busy</p><script>fetch('/busy');"
                                        "for (;;) {}</script>"));
         // Not GoAndWait: the script keeps this load from completing, so waiting for the completed
         // text would only run out.
         t.Go(t.server.Url("/endless"));
         ASSERT_TRUE(test::WaitFor([&] { return t.server.Requests("/busy") > 0; }));
         StopTheScriptWhenAsked(t, t.Window().BtnStop);
         // The document is now the program's own page, yet the address box must still show what
         // was typed.
         EXPECT_EQ(t.Window().CbbUrl.get_entry_text(), t.server.Url("/endless"));
       }},
      {"AlertWhileSilent",
       "alert returns at once; the page completes",
       {},
       [](WindowTest& t) {
         // The title is changed after both dialogs, so it can read "after" only if alert and
         // confirm have returned.
         t.server.Page("/alert", Html("提示",
                                      "<script>alert('x'); confirm('y');"
                                      "document.title = 'after';</script>"));
         ASSERT_TRUE(t.GoAndWait("/alert"));
         EXPECT_EQ(t.Window().get_title(), "after");
         ExpectNoBoxes();
       }},
      {"DialogLeftOpen",
       "a page's alert waits in a box of the program's own, not inside the view; the window "
       "goes on, and the next page opens at once, without asking to stop the page",
       {},
       [](WindowTest& t) {
         t.Window().N4.set_active(false);
         // An empty answer leaves the dialog unanswered, so the page is still waiting in its alert
         // when the next address is typed.
         test::AnswerPageDialogs(
             [](const browser::PageDialog&) -> std::optional<browser::PageDialogAnswer> {
               return std::nullopt;
             });
         // After the load event: an alert that came before it would hold the load open.
         t.server.Page("/alert", Html("提示",
                                      "<script>addEventListener('load', () => "
                                      "setTimeout(() => alert('x'), 0));</script>"));
         ASSERT_TRUE(t.GoAndWait("/alert"));
         // The page calls alert from a timer after its load event, so it may come later than the
         // completion; the record must not be indexed before then.
         ASSERT_TRUE(test::WaitFor([] { return !test::PageDialogs().empty(); }));
         EXPECT_EQ(test::PageDialogs()[0].message, "x");
         t.Go(t.server.Url("/normal"));
         EXPECT_TRUE(test::WaitFor([&] { return t.DocUrl() == t.server.Url("/normal"); }));
         EXPECT_EQ(t.Window().CbbUrl.get_entry_text(), t.server.Url("/normal"));
         ExpectNoBoxes();
         test::ClearMessageBoxes();
       }},
      {"ThousandWindowsBlocked",
       "with new windows forbidden, none opens",
       {},
       [](WindowTest& t) {
         t.Window().N1.set_active(true);
         t.server.Page("/flood", Html("弹窗",
                                      "<script>let n = 0; for (let i = 0; i < 1000; ++i)"
                                      " if (window.open('/normal?' + i)) ++n;"
                                      " document.title = 'opened ' + n;</script>"));
         const int toplevels = VisibleToplevels();
         // The normal page has been requested before this case began, so the check below is for no
         // increase, not for zero.
         const int requests = t.server.Requests("/normal");
         ASSERT_TRUE(t.GoAndWait("/flood"));
         EXPECT_EQ(t.Window().get_title(), "opened 0");
         EXPECT_EQ(VisibleToplevels(), toplevels);
         EXPECT_EQ(t.server.Requests("/normal"), requests);
         ExpectNoBoxes();
       }},
      {"ThousandWindowsRelayed",
       "relayed into the main window, which ends on one of them; no window piles up",
       {},
       [](WindowTest& t) {
         t.server.Page("/flood", Html("弹窗",
                                      "<script>for (let i = 0; i < 1000; ++i)"
                                      " window.open('/normal');</script>"));
         const int toplevels = VisibleToplevels();
         t.Go(t.server.Url("/flood"));
         ASSERT_TRUE(test::WaitFor([&] { return t.DocUrl() == t.server.Url("/normal"); }));
         EXPECT_TRUE(t.Completed());
         EXPECT_EQ(VisibleToplevels(), toplevels);
         ExpectNoBoxes();
       }},
      {"ThousandWindowsOfTheLayer",
       "windows of the layer's own: the program survives them; they close when asked",
       {},
       [](WindowTest& t) {
         t.Window().N2.set_active(false);
         // Each window is asked to close right after it opens, yet only 20 of the 1000 calls are
         // expected to give one: closing makes no room for another while the loop runs. The count
         // stays on the window object for the check below.
         t.server.Page("/flood", Html("弹窗",
                                      "<script>let n = 0; for (let i = 0; i < 1000; ++i)"
                                      " { const w = window.open('about:blank');"
                                      " if (w) { ++n; w.close(); } }"
                                      " window.opened = n;</script>"));
         const int toplevels = VisibleToplevels();
         ASSERT_TRUE(t.GoAndWait("/flood"));
         // At most a few at once: the rest got null.
         EXPECT_EQ(Ran(t, "if (window.opened !== 20) throw new Error(window.opened);", 5s), true);
         // The windows may go only after the script has ended, so the count is polled until it is
         // back at its start.
         EXPECT_TRUE(test::WaitFor([&] { return VisibleToplevels() == toplevels; }));
         ExpectNoBoxes();
       }},
      {"WindowCloseEveryWay",
       "the main window stays, whichever way the page calls close",
       {},
       [](WindowTest& t) {
         t.server.Page("/inner", Html("框架",
                                      "<script>top.close(); parent.close(); close();"
                                      "setTimeout(() => top.close(), 0);</script>"));
         // Each attempt has its own try, so one that throws does not keep the rest from running.
         // The one that deletes window.close comes last, because it may take the function away
         // from any that followed.
         t.server.Page("/close",
                       Html("关闭",
                            "<iframe src=\"/inner\"></iframe><script>"
                            "const tries = [() => window.close(), () => self.close(),"
                            " () => top.close(), () => window['cl' + 'ose'](),"
                            " () => Window.prototype.close && Window.prototype.close.call(window),"
                            " () => document.defaultView.close(),"
                            " () => window.open('', '_self').close(),"
                            " () => { delete window.close; window.close(); }];"
                            "for (const t of tries) { try { t(); } catch (e) {} }"
                            "setTimeout(() => { try { window.close(); } catch (e) {} }, 0);"
                            "</script>"));
         ASSERT_TRUE(t.GoAndWait("/close"));
         // After the page's own timers, from the page and from its frame.
         EXPECT_EQ(Ran(t, "0", 5s), true);
         for (const char* code : {"window.close()", "self.close()", "frames[0].top.close()",
                                  "setTimeout(() => close(), 0)"}) {
           // The outcome is ignored on purpose: whether the script throws or finishes does not
           // matter, only that the window and its page are still there afterwards.
           Ran(t, "try { " + std::string(code) + " } catch (e) {}", 5s);
         }
         EXPECT_EQ(Ran(t, "0", 5s), true);
         EXPECT_TRUE(t.Window().get_visible());
         EXPECT_EQ(t.DocUrl(), t.server.Url("/close"));
         ExpectNoBoxes();
       }},
      {"TwoHundredFrames",
       "a page of 200 frames completes and counts them",
       {},
       [](WindowTest& t) {
         t.server.Page("/frame", Html("框", "f"));
         std::string frames;
         for (int i = 0; i < 200; ++i) frames += "<iframe src=\"/frame\"></iframe>";
         t.server.Page("/frames", Html("二百框架", frames));
         ASSERT_TRUE(t.GoAndWait("/frames"));
         // The top document is not part of the number: the image page in a later case, which has
         // no frames, reads 0.
         EXPECT_EQ(t.Panel(TF_Web::FramesPanel), "框架数：200");
         ExpectNoBoxes();
       }},
      {"RedirectLoop",
       "the engine gives up; its error page completes without a box",
       {},
       [](WindowTest& t) {
         t.server.Redirect("/loop", "/loop");
         t.Window().StatusBar1.Panel(TF_Web::StatePanel).set_text("");
         // The load ends on an error page, whose address need not be the one typed, so the case
         // waits for completion alone.
         t.Go(t.server.Url("/loop"));
         EXPECT_TRUE(t.Completed());
         // Where the engine stops following is its own choice; the bound only has to tell a
         // limited chain from an endless one.
         EXPECT_LT(t.server.Requests("/loop"), 100);
         ExpectNoBoxes();
       }},
      {"TextAndImageDocuments",
       "plain text and an image show as documents, without a box",
       {},
       [](WindowTest& t) {
         t.server.Page("/text", "<b>not markup</b>", "text/plain; charset=utf-8");
         // A 1x1 GIF.
         t.server.Page("/image",
                       std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                                   "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01"
                                   "\x00\x00\x02\x02\x44\x01\x00;",
                                   43),
                       "image/gif");
         ASSERT_TRUE(t.GoAndWait("/text"));
         // Served as plain text, the tags must reach the body as characters, which its HTML gives
         // back escaped. Had they been parsed, a b element would stand there instead.
         EXPECT_NE(t.DocBody().find("&lt;b&gt;not markup&lt;/b&gt;"), std::string::npos);
         ASSERT_TRUE(t.GoAndWait("/image"));
         EXPECT_EQ(t.Panel(TF_Web::FramesPanel), "框架数：0");
         ExpectNoBoxes();
       }},
      {"SvgDocument",
       "a document that is not HTML: its reads fail as the document routines say, shown in "
       "error boxes, and the window goes on",
       {},
       [](WindowTest& t) {
         t.server.Page("/svg",
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                       "<title>图</title><rect width=\"10\" height=\"10\"/></svg>",
                       "image/svg+xml");
         // DocUrl is empty for a document that is not HTML, so GoAndWait would never see the
         // address here. The boxes serve as the sign that the page has come.
         t.Go(t.server.Url("/svg"));
         ASSERT_TRUE(test::WaitFor([] { return test::MessageBoxes().size() >= 2; }));
         test::DrainEvents();
         for (const auto& text : BoxTexts()) {
           EXPECT_TRUE(text == "当前文档不是 HTML 文档" ||
                       text.find("对象不支持此属性或方法") != std::string::npos)
               << text;
         }
         // Together with the wait for at least two and the draining of events, this makes it
         // exactly two boxes.
         EXPECT_LE(test::MessageBoxes().size(), 2u);
         test::ClearMessageBoxes();
       }},
      {"HugeAddressService",
       "a 10 MB answer: the probe ends, the panel stays short and the window responsive",
       Primary(Answer("您的IP地址[1.2.3.4<!--" + std::string(10 * 1024 * 1024, '1') + "-->]")),
       [](WindowTest& t) {
         // The piece between the brackets, cut to a few dozen characters and an ellipsis.
         const std::string shown = t.Panel(TF_Web::IpPanel);
         // The message is cut to 80 bytes so that a panel left uncut does not print ten megabytes.
         EXPECT_TRUE(shown.starts_with("1.2.3.4<!--111")) << shown.substr(0, 80);
         EXPECT_TRUE(shown.ends_with("…"));
         // The size is in bytes. The ellipsis takes three of them in UTF-8 and the rest is ASCII,
         // so at most 77 characters may stand before it.
         EXPECT_LE(shown.size(), 80u);
         ExpectNoBoxes();
       },
       true, 60s},
      {"GarbageAddressService", "binary garbage: the probe ends, the panel keeps 127.0.0.1",
       [](test::TestServer& server) {
         // Both services answer with garbage, so neither stage of the probe can supply an address
         // and the panel keeps the value it had.
         server.Handle("/ip2city.asp", [](const test::Request&) {
           return Answer(Garbage(64 * 1024), "text/html");
         });
         server.Handle("/resources/tools/getpublicip.shtml", [](const test::Request&) {
           return Answer(Garbage(64 * 1024), "application/octet-stream");
         });
       },
       [](WindowTest& t) {
         EXPECT_EQ(t.Panel(TF_Web::IpPanel), "127.0.0.1");
         ExpectNoBoxes();
       }},
      {"AddressServiceWithoutBrackets",
       "the marker without brackets: the panel is emptied, as the extraction rule says",
       Primary(Answer(Html("", "您的IP地址：1.2.3.4"))),
       [](WindowTest& t) {
         EXPECT_EQ(t.Panel(TF_Web::IpPanel), "");
         ExpectNoBoxes();
       }},
      {"SilentAddressServices", "services that never answer: the probe gives them up",
       [](test::TestServer& server) {
         // With both stalled, each stage can end only by its timeout: two of 3 seconds here, well
         // within the 26 that Open allows.
         server.Stall("/ip2city.asp");
         server.Stall("/resources/tools/getpublicip.shtml");
       },
       [](WindowTest& t) {
         EXPECT_EQ(t.Panel(TF_Web::IpPanel), "127.0.0.1");
         ExpectNoBoxes();
       }},
      {"MarkupInTitleAndTexts", "page texts are shown literally in the caption and the panels",
       Primary(Answer(Html("", "您的IP地址[<b>1.2.3.4</b>]"))),
       [](WindowTest& t) {
         // The piece is taken from the body's HTML, so the tags inside the brackets come along and
         // must show as plain characters.
         EXPECT_EQ(t.Panel(TF_Web::IpPanel), "<b>1.2.3.4</b>");
         // The link's address is markup too: a script address keeps its text as written.
         t.server.Page("/markup", Html("&lt;b&gt;x&lt;/b&gt; &amp;amp;",
                                       "<a href=\"javascript:'&lt;b&gt;x&lt;/b&gt; &amp;amp;'\" "
                                       "style=\"display:block;height:400px\">a</a>"));
         ASSERT_TRUE(t.GoAndWait("/markup"));
         // The page's parser undoes one level of escaping, so &amp;amp; arrives as &amp;. If the
         // caption were read as markup, a second level would go and the tags would vanish.
         EXPECT_EQ(t.Window().get_title(), "<b>x</b> &amp;");
         // The link is a block 400 pixels high, so this point lies on it.
         ASSERT_TRUE(test::MovePointerTo(t.Window().IE->Widget(), 40, 40));
         EXPECT_TRUE(test::WaitFor([&] {
           return t.Panel(TF_Web::LinkPanel) == "javascript:'<b>x</b> &amp;'";
         })) << t.Panel(TF_Web::LinkPanel);
         // Compares what each panel draws with the text it was given. Text taken as markup would
         // be drawn without its tags, and the two would differ.
         for (std::size_t panel = 0; panel < t.Window().StatusBar1.PanelCount(); ++panel) {
           EXPECT_EQ(t.Window().StatusBar1.Panel(panel).DrawnText(),
                     t.Window().StatusBar1.Panel(panel).get_text())
               << panel;
         }
         ExpectNoBoxes();
       }},
  };
  return cases;
}

// Each case gets a fixture of its own, so server, factory and window start fresh.
class BadInputEngine : public WindowTest, public testing::WithParamInterface<BadInput> {};

TEST_P(BadInputEngine, ProgramCopesAndLosesNothing) {
  const BadInput& c = GetParam();
  SCOPED_TRACE(c.must);
  // Most cases leave this empty, and calling an empty std::function throws. It has to run before
  // Open, because the window's probe starts asking the services there.
  if (c.serve) c.serve(server);
  Open(c.wait_for_probe, c.stage_timeout);
  // Gives every case a completed page to start from and an entry in the address history, which the
  // closing check then looks for.
  ASSERT_TRUE(GoAndWait("/normal"));
  c.run(*this);
  ExpectStillWorking();
  // Also catches boxes that came up during the closing check itself, or that a case left
  // uncleared.
  EXPECT_TRUE(test::MessageBoxes().empty()) << testing::PrintToString(BoxTexts());
}

// The suffix makes each case a test of its own, such as
// Corpus/BadInputEngine.ProgramCopesAndLosesNothing/RedirectLoop, which a test filter can pick
// out.
INSTANTIATE_TEST_SUITE_P(Corpus, BadInputEngine, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
