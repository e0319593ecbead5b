// A browser control that the test scripts: it records what it is asked, holds the document the
// test gives it, fails where the test says, and raises the events the test raises. Its widget
// is a plain label, so windows can be built and shown around it without an engine.
//
//   test::ScriptedBrowserFactory factory;
//   factory.FailOn(0, test::Op::Navigate, "无法打开");   // before the window makes it
//   TF_Web window(settings, factory);
//   auto& ie = factory.Visible();
//   ie.PlayLoad({.url = "http://a.test/", .title = "标题", .frame_count = 2});
//   EXPECT_EQ(ie.calls, (std::vector<std::string>{"Navigate:about:blank"}));
#pragma once

#include "browser/Browser.h"
#include "browser/HostPrompts.h"

#include <gtkmm/label.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace test {

// What the test can make fail: the control's operations and properties, and each read or call
// on its document model. A failing one throws browser::Error with the test's message.
enum class Op {
  GoBack,
  GoForward,
  GoHome,
  Navigate,
  Refresh,  // also RefreshBypassingCache
  Stop,
  Inspector,   // ShowInspector
  Picture,     // SavePagePicture
  NetworkLog,  // SaveNetworkLog
  ConsoleLog,  // SaveConsoleLog
  SetSilent,
  Document,      // the Document property, also when reached late-bound through Application()
  Url,           // HtmlDocument::Url
  Title,         // HtmlDocument::Title
  Body,          // HtmlDocument::Body
  InnerHtml,     // Element::InnerHtml
  ParentWindow,  // HtmlDocument::ParentWindow
  ExecScript,    // HtmlWindow::ExecScript throws before it takes the script
  Frames,        // the late-bound "Frames" of a document
  Length,        // the late-bound "Length" of a frames collection
};

// An HTML document as the scripted control shows it.
struct HtmlPage {
  std::string url;
  std::string title;
  // What "Frames" then "Length" gives, and how many frame DocumentCompletes PlayLoad raises.
  std::int32_t frame_count = 0;
  // The markup inside the body element; none while the document has no body.
  std::optional<std::string> body_html = std::string();
  // Whether the document has a window to run scripts in.
  bool has_window = true;
};

// A document of another kind than HTML (a file shown by some other viewer).
struct OtherDocument {
  // Whether it answers the late-bound "Frames", and whether that collection answers "Length".
  bool knows_frames = false;
  bool knows_length = false;
  std::int32_t length = 0;
};

// A script that a document's window was given.
struct ScriptRun {
  std::string code;
  std::string language;
  bool operator==(const ScriptRun&) const = default;
};

// How a script run ends. Succeed and Fail complete on the main loop's next idle turn, as the
// engine's answer would (run test::DrainEvents or test::WaitFor); Hold keeps the run pending
// until the test calls CompleteHeldScript.
struct ScriptOutcome {
  enum class Kind { Succeed, Fail, Hold };
  Kind kind = Kind::Succeed;
  std::string message;  // the engine's error message, for Fail

  static ScriptOutcome Succeed() { return {}; }
  static ScriptOutcome Fail(std::string message) { return {Kind::Fail, std::move(message)}; }
  static ScriptOutcome Hold() { return {Kind::Hold, {}}; }
};

// How many script runs of scripted controls have ended so far after their control was gone
// (with the error a view that is gone gives), in this test program.
std::size_t RunsEndedAfterTheirControl();

// A download as the scripted control hands it on: it records how it was answered, and the
// test plays its progress and its end.
class ScriptedDownload : public browser::Download {
 public:
  ScriptedDownload(std::string name, std::string url)
      : name_(std::move(name)), url_(std::move(url)) {}
  std::string SuggestedName() const override { return name_; }
  std::string Url() const override { return url_; }
  // Recorded as "SaveTo:<path>" and "Cancel"; a cancel of a download still on its way
  // raises Cancelled, as the engine's does.
  void SaveTo(const std::string& path) override;
  void Cancel() override;
  std::vector<std::string> calls;
  bool Ended() const { return ended_; }

  // The engine's side; each does nothing once the download has ended.
  void PlayProgress(std::uint64_t received, std::uint64_t total);
  void PlayFinished();
  void PlayFailed(const std::string& reason);

 private:
  std::string name_;
  std::string url_;
  std::string path_;
  bool ended_ = false;
};

// What the handlers of NewWindow2 answered.
struct NewWindowAnswer {
  browser::DispatchPtr ppDisp;
  bool cancel = false;
};

class ScriptedBrowser : public browser::Browser {
 public:
  ScriptedBrowser();
  // Script runs still pending are then completed on the next idle turn with an error, as the
  // engine does for a view that is gone.
  ~ScriptedBrowser() override;

  // What the control was asked, in order, also when the call then failed: "GoBack",
  // "GoForward", "GoHome", "Refresh", "RefreshBypassingCache", "Stop", "Navigate:<url as
  // passed>", "Silent:1"/"Silent:0", "ShowInspector:1"/"ShowInspector:0", "SavePagePicture:<path>",
  // "SaveNetworkLog:<path>" or "SaveNetworkLogWithBodies:<path>".
  std::vector<std::string> calls;
  // Every script that a window of this control's documents was given, in order.
  std::vector<ScriptRun> scripts;
  // How a script run ends, unless script_outcomes names its code.
  ScriptOutcome script_outcome = ScriptOutcome::Succeed();
  std::map<std::string, ScriptOutcome> script_outcomes;

  // Failures, until healed.
  void FailOn(Op op, std::string message);
  void Heal(Op op);
  void HealAll();

  // The document that Document() gives from now on; each call makes a new document object.
  void SetNoDocument();
  void SetHtmlDocument(HtmlPage page);
  void SetOtherDocument(OtherDocument other = {});

  // Script runs held pending, oldest first; completing one calls its `done` at once, under the
  // error guard, with `error` (none: the script ran). Throws std::logic_error when none is held.
  std::size_t HeldScripts() const { return held_.size(); }
  void CompleteHeldScript(std::optional<std::string> error = std::nullopt);

  // Events, raised at once under the error guard as the engine would raise them.
  using browser::Browser::RaiseBeforeNavigate2;  // gives Cancel
  using browser::Browser::RaiseCommandStateChange;
  using browser::Browser::RaiseDocumentComplete;
  using browser::Browser::RaiseDownloadBegin;
  using browser::Browser::RaiseDownloadComplete;
  using browser::Browser::RaiseNewWindow2;
  using browser::Browser::RaiseProcessTerminated;
  using browser::Browser::RaiseStatusTextChange;
  using browser::Browser::RaiseUnresponsive;
  // NewWindow2 with ppDisp empty and Cancel false; gives what the handlers set.
  NewWindowAnswer RaiseNewWindow2();
  // DocumentComplete of the top-level document: pDisp is Application().
  void RaiseDocumentComplete();
  // A new frame's automation object, for a frame's DocumentComplete; never Application().
  browser::DispatchPtr MakeFrame();

  // A whole load of the page: BeforeNavigate2(url); if not cancelled, DownloadBegin, the page
  // becomes the document, DownloadComplete, one DocumentComplete per frame and last the top
  // one. Gives false when a handler cancelled it (then nothing else happens).
  bool PlayLoad(const HtmlPage& page);
  // A response that becomes a download: BeforeNavigate2(url); if not cancelled, DownloadBegin,
  // DownloadComplete (the document stays), then the download handed to the factory's download
  // prompt, owned by the window the control is in, while downloads are allowed. Gives the
  // download, none when it was cancelled, not allowed or there is no prompt.
  std::shared_ptr<ScriptedDownload> PlayDownload(const std::string& url, const std::string& name);
  // How the control asks the user (the factory's).
  browser::Prompts prompts;

  // What the control's own objects reach it through; opaque to tests.
  struct State;

  // browser::Browser
  Gtk::Widget& Widget() override { return stand_in_; }
  void GoBack() override;
  void GoForward() override;
  void GoHome() override;
  void Navigate(const std::string& url) override;
  void Refresh() override;
  void RefreshBypassingCache() override;
  void Stop() override;
  // Recorded as "LoadHtml:<url>" and "TerminatePage"; the markup shown last is kept.
  void LoadHtml(const std::string& html, const std::string& url) override;
  void TerminatePage() override;
  std::string loaded_html;
  browser::DispatchPtr Application() override { return application_; }
  browser::DocumentPtr Document() override;
  bool Silent() const override { return silent_; }
  void SetSilent(bool silent) override;
  void SetAttended(bool value) override { attended = value; }
  bool attended = true;
  void ShowInspector(bool shown) override;
  bool InspectorShown() const override { return inspector_shown; }
  bool inspector_shown = false;
  void SavePagePicture(const std::string& path, SaveDone done) override;
  // Records "SaveElementPicture:<path>" and gives what SavePagePicture gives.
  void SaveElementPicture(const std::string& path, SaveDone done) override;
  // What SavePagePicture gives: none for a picture saved, else the reason.
  std::optional<std::string> picture_error;
  void SaveNetworkLog(const std::string& path, bool bodies, SaveDone done) override;
  // What SaveNetworkLog gives: none for a file saved, else the reason.
  std::optional<std::string> network_log_error;
  std::string NetworkLogName() const override { return network_log_name; }
  std::string network_log_name = "a.test-20261218-045505.har";
  // Records "SaveConsoleLog:<path>" and gives console_log_error.
  void SaveConsoleLog(const std::string& path, SaveDone done) override;
  std::optional<std::string> console_log_error;
  std::string ConsoleLogName() const override { return console_log_name; }
  std::string console_log_name = "a.test-20261218-045505.console.jsonl";
  browser::LoadReport Report() const override { return report_; }
  void ReadReportTiming() override { ++timing_reads; }
  int timing_reads = 0;  // ReadReportTiming calls
  void SetReportTipOpen(bool open) override { tip_open = open; }
  bool tip_open = false;
  // The report Report() gives from now on; raises ReportChanged at once.
  void SetReport(browser::LoadReport report);

  // The page's context menu item for a picture of the whole page, chosen.
  void ChoosePagePictureItem() { RaisePagePictureAsked(); }
  void ChooseElementPictureItem() { RaiseElementPictureAsked(); }
  // The page's context menu item for the device bar, chosen.
  void ChooseDeviceBarItem() { RaiseDeviceBarAsked(); }

  // What pages are given, as last set.
  void SetUserAgent(const std::string& value) override { user_agent = value; }
  std::string user_agent;
  void SetColorScheme(ColorScheme scheme) override { color_scheme = scheme; }
  ColorScheme color_scheme = ColorScheme::System;
  void SetLanguages(const std::vector<std::string>& value) override { languages = value; }
  std::vector<std::string> languages;
  void SetHeldAtSize(bool held) override { held_at_size = held; }
  bool held_at_size = false;
  void SetNetworkConditions(const browser::NetworkConditions& value) override {
    network_conditions = value;
  }
  browser::NetworkConditions network_conditions;
  // The items that save the page's network log, chosen.
  void ChooseNetworkLogItem(bool bodies) { RaiseNetworkLogAsked(bodies); }
  void ChooseConsoleLogItem() { RaiseConsoleLogAsked(); }
  using browser::Browser::RaiseNetworkLogNotWritten;
  // The item of the cookies' window, chosen.
  void ChooseCookiesItem() { RaiseCookiesAsked(); }

 private:
  friend struct ScriptedAccess;
  friend class ScriptedBrowserFactory;

  void Record(std::string call, Op op);
  void ThrowIfFailing(Op op) const;
  void RunScript(const std::string& code, const std::string& language, browser::ScriptDone done);

  Gtk::Label stand_in_{"(scripted browser)"};
  // What the control's objects reach it through; they outlive it harmlessly.
  std::shared_ptr<State> state_;
  browser::DispatchPtr application_;
  browser::DocumentPtr document_;
  std::map<Op, std::string> failures_;
  std::deque<browser::ScriptDone> held_;
  bool silent_ = false;
  browser::LoadReport report_;
};

// Makes ScriptedBrowsers and keeps sight of them: a window built with it makes its visible
// browser first and its hidden one second.
class ScriptedBrowserFactory : public browser::BrowserFactory {
 public:
  std::unique_ptr<browser::Browser> Create(browser::Browser* related) override;
  // Handed to every browser made from now on.
  browser::Prompts prompts;
  // What Sites() gives: none unless the test sets it.
  browser::SiteData* sites = nullptr;
  browser::SiteData* Sites() override { return sites; }

  // Runs `setup` on the index-th browser (0 = the first made) as it is made, before Create
  // returns: for what must hold from the window's first call on.
  void Prepare(std::size_t index, std::function<void(ScriptedBrowser&)> setup);
  void FailOn(std::size_t index, Op op, std::string message);
  // Makes the index-th Create throw browser::Error with the message.
  void FailCreate(std::size_t index, std::string message);

  // How many were made, also those destroyed since.
  std::size_t Made() const { return made_.size(); }
  bool Alive(std::size_t index) const;
  // The index-th browser; throws std::logic_error when it was not made or is destroyed.
  ScriptedBrowser& At(std::size_t index) const;
  ScriptedBrowser& Visible() const { return At(0); }
  ScriptedBrowser& Hidden() const { return At(1); }
  // The `related` that the index-th Create got.
  browser::Browser* Related(std::size_t index) const;

 private:
  struct Entry {
    std::weak_ptr<ScriptedBrowser::State> state;
    browser::Browser* related = nullptr;
  };
  std::vector<Entry> made_;
  std::map<std::size_t, std::vector<std::function<void(ScriptedBrowser&)>>> setups_;
  std::map<std::size_t, std::string> create_failures_;
};

}  // namespace test
