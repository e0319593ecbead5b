/*
 * Drives a fake browser control for tests, with documents, windows and late-bound objects that
 * reach back to it. Those objects hold only a weak reference to a shared state whose owner pointer
 * the control's destructor clears, so they may outlive the control. Requests pass through Record,
 * which logs the call and then throws any failure set for that operation, while reads on the
 * document model check the same failure table. Script runs go from a page's window to RunScript,
 * which either schedules their completion on an idle turn of the main loop or queues it until the
 * test completes it. The factory numbers the controls it makes and applies the prepared setups
 * before handing each one out.
 */
#include "support/ScriptedBrowser.h"

#include "browser/Guard.h"

#include <gtkmm/window.h>

#include <glibmm/main.h>

#include <stdexcept>
#include <utility>

namespace test {

// The control as its objects see it: gone once the control is destroyed.
struct ScriptedBrowser::State {
  // Null from the start of the control's destructor on, so a lock that still succeeds while
  // members are being destroyed does not yield a half-destroyed control.
  ScriptedBrowser* owner = nullptr;
};

// What the document objects may do on their control.
struct ScriptedAccess {
  // Gives null both when the state has been freed and when it still exists but its owner was
  // cleared, so callers need a single test.
  static ScriptedBrowser* Owner(const std::weak_ptr<ScriptedBrowser::State>& state) {
    const auto locked = state.lock();
    return locked ? locked->owner : nullptr;
  }
  // Throws the failure that the test set for `op`, if the control is still there.
  static void Check(const std::weak_ptr<ScriptedBrowser::State>& state, Op op) {
    // With the control gone there is no failure table to consult, so a document that a caller kept
    // goes on answering from its own copy of the page.
    if (auto* owner = Owner(state)) owner->ThrowIfFailing(op);
  }
  static void RunScript(ScriptedBrowser& owner, const std::string& code,
                        const std::string& language, browser::ScriptDone done) {
    owner.RunScript(code, language, std::move(done));
  }
};

namespace {

using StateRef = std::weak_ptr<ScriptedBrowser::State>;

constexpr const char* kGone = "浏览器控件已关闭";

// Shared by all controls in the process and not reset here, so a test should compare the values
// before and after rather than expect an absolute count.
std::size_t runs_ended_after_their_control = 0;

// Calls `done` on the next idle turn, with an error instead when the control is gone by then.
void DeliverLater(StateRef state, browser::ScriptDone done, std::optional<std::string> error) {
  // The closure owns everything it needs and refers to the control only through the weak state, so
  // it may fire after the control is destroyed.
  Glib::signal_idle().connect_once([state = std::move(state), done = std::move(done), error] {
    // Looked up when the idle turn comes, not when the run was scheduled: a run that was to
    // succeed still ends with the error if the control was destroyed in between.
    const bool gone = !ScriptedAccess::Owner(state);
    if (gone) ++runs_ended_after_their_control;
    browser::Guarded([&] { done(gone ? std::optional<std::string>(kGone) : error); });
  });
}

class FramesCollection : public browser::Dispatch {
 public:
  FramesCollection(StateRef state, bool knows_length, std::int32_t length)
      : state_(std::move(state)), knows_length_(knows_length), length_(length) {}

  browser::Value Invoke(std::string_view member) override {
    // An unknown member is reported before the failure table is checked, so a failure set for
    // Length shows only where the collection has that member.
    if (!knows_length_ || !browser::SameMemberName(member, "Length")) {
      throw browser::UnknownMember(member);
    }
    ScriptedAccess::Check(state_, Op::Length);
    return std::int64_t{length_};
  }

 private:
  StateRef state_;
  bool knows_length_;
  std::int32_t length_;
};

class BodyElement : public browser::Element {
 public:
  BodyElement(StateRef state, std::string html)
      : state_(std::move(state)), html_(std::move(html)) {}

  std::string InnerHtml() const override {
    ScriptedAccess::Check(state_, Op::InnerHtml);
    return html_;
  }

 private:
  StateRef state_;
  std::string html_;
};

class PageWindow : public browser::HtmlWindow {
 public:
  explicit PageWindow(StateRef state) : state_(std::move(state)) {}

  void ExecScript(const std::string& code, const std::string& language,
                  browser::ScriptDone done) override {
    if (auto* owner = ScriptedAccess::Owner(state_)) {
      // An exception from RunScript passes straight to the caller, and `done` is then not called.
      ScriptedAccess::RunScript(*owner, code, language, std::move(done));
    } else {
      // The caller still gets its completion, and on a later turn rather than inside this call, as
      // for a run that was accepted.
      DeliverLater(state_, std::move(done), kGone);
    }
  }

 private:
  StateRef state_;
};

class ScriptedHtmlDocument : public browser::Document,
                             public browser::HtmlDocument,
                             public std::enable_shared_from_this<ScriptedHtmlDocument> {
 public:
  // The window is built from the members state_ and page_, not from the moved-from parameters, so
  // both must stay declared before window_.
  ScriptedHtmlDocument(StateRef state, HtmlPage page)
      : state_(std::move(state)),
        page_(std::move(page)),
        window_(page_.has_window ? std::make_shared<PageWindow>(state_) : nullptr) {}

  std::shared_ptr<browser::HtmlDocument> AsHtmlDocument() override {
    // Shares ownership with the document while pointing at its HtmlDocument base, so either
    // pointer keeps the whole object alive. It needs the document to be owned by a shared_ptr, as
    // SetHtmlDocument arranges.
    return std::shared_ptr<browser::HtmlDocument>(shared_from_this(), this);
  }

  browser::Value Invoke(std::string_view member) override {
    if (!browser::SameMemberName(member, "Frames")) throw browser::UnknownMember(member);
    ScriptedAccess::Check(state_, Op::Frames);
    return browser::DispatchPtr(
        std::make_shared<FramesCollection>(state_, true, page_.frame_count));
  }

  std::string Url() const override {
    ScriptedAccess::Check(state_, Op::Url);
    return page_.url;
  }

  std::string Title() const override {
    ScriptedAccess::Check(state_, Op::Title);
    return page_.title;
  }

  std::shared_ptr<browser::Element> Body() const override {
    ScriptedAccess::Check(state_, Op::Body);
    // No markup at all means no body element, whereas an empty string gives an element whose inner
    // markup is empty.
    if (!page_.body_html) return nullptr;
    return std::make_shared<BodyElement>(state_, *page_.body_html);
  }

  std::shared_ptr<browser::HtmlWindow> ParentWindow() const override {
    ScriptedAccess::Check(state_, Op::ParentWindow);
    // The same window object on each call, or null for a page made with has_window false.
    return window_;
  }

 private:
  StateRef state_;
  HtmlPage page_;
  std::shared_ptr<PageWindow> window_;
};

class ScriptedOtherDocument : public browser::Document {
 public:
  ScriptedOtherDocument(StateRef state, OtherDocument other)
      : state_(std::move(state)), other_(other) {}

  // Null is how a caller learns that this document has no HTML interface.
  std::shared_ptr<browser::HtmlDocument> AsHtmlDocument() override { return nullptr; }

  browser::Value Invoke(std::string_view member) override {
    if (!other_.knows_frames || !browser::SameMemberName(member, "Frames")) {
      throw browser::UnknownMember(member);
    }
    ScriptedAccess::Check(state_, Op::Frames);
    return browser::DispatchPtr(
        std::make_shared<FramesCollection>(state_, other_.knows_length, other_.length));
  }

 private:
  StateRef state_;
  OtherDocument other_;
};

// The control's automation object: late-bound, it gives the control's current document.
class ApplicationObject : public browser::Dispatch {
 public:
  explicit ApplicationObject(StateRef state) : state_(std::move(state)) {}

  browser::Value Invoke(std::string_view member) override {
    if (!browser::SameMemberName(member, "Document")) throw browser::UnknownMember(member);
    auto* owner = ScriptedAccess::Owner(state_);
    if (!owner) throw browser::Error(kGone);
    // Goes through Document() so that the late-bound route meets the same Op::Document failure and
    // gives the document set at that moment, which may be null.
    return browser::DispatchPtr(owner->Document());
  }

 private:
  StateRef state_;
};

// A frame's automation object, as a frame's DocumentComplete hands it out.
class FrameObject : public browser::Dispatch {
 public:
  browser::Value Invoke(std::string_view member) override {
    if (!browser::SameMemberName(member, "Document")) throw browser::UnknownMember(member);
    // An empty value: the member is known, but a frame gives no document through it.
    return {};
  }
};

}  // namespace

std::size_t RunsEndedAfterTheirControl() {
  return runs_ended_after_their_control;
}

// application_ takes a weak reference to state_, so state_ must be declared, and thus initialised,
// first.
ScriptedBrowser::ScriptedBrowser()
    : state_(std::make_shared<State>(State{this})),
      application_(std::make_shared<ApplicationObject>(state_)) {}

ScriptedBrowser::~ScriptedBrowser() {
  // Cleared before the held runs are handed over, so each of them finds the control gone and is
  // counted as having ended after it.
  state_->owner = nullptr;
  for (auto& done : held_) DeliverLater(state_, std::move(done), kGone);
}

void ScriptedBrowser::FailOn(Op op, std::string message) {
  failures_[op] = std::move(message);
}

void ScriptedBrowser::Heal(Op op) {
  failures_.erase(op);
}

void ScriptedBrowser::HealAll() {
  failures_.clear();
}

void ScriptedBrowser::SetNoDocument() {
  document_ = nullptr;
}

void ScriptedBrowser::SetHtmlDocument(HtmlPage page) {
  // Replaces only the control's pointer; a document object that a caller already holds keeps its
  // old page but still meets this control's failures.
  document_ = std::make_shared<ScriptedHtmlDocument>(state_, std::move(page));
}

void ScriptedBrowser::SetOtherDocument(OtherDocument other) {
  document_ = std::make_shared<ScriptedOtherDocument>(state_, other);
}

void ScriptedBrowser::CompleteHeldScript(std::optional<std::string> error) {
  if (held_.empty()) throw std::logic_error("no script run is held");
  // Taken off the queue before it is called, so a callback that starts another held run, or
  // completes the next one, finds the queue consistent.
  auto done = std::move(held_.front());
  held_.pop_front();
  browser::Guarded([&] { done(error); });
}

NewWindowAnswer ScriptedBrowser::RaiseNewWindow2() {
  NewWindowAnswer answer;
  RaiseNewWindow2(answer.ppDisp, answer.cancel);
  return answer;
}

void ScriptedBrowser::RaiseDocumentComplete() {
  RaiseDocumentComplete(Application());
}

browser::DispatchPtr ScriptedBrowser::MakeFrame() {
  return std::make_shared<FrameObject>();
}

// With frame_count 2, handlers see DocumentComplete three times: twice with a fresh frame object,
// then once with Application(). Comparing against Application() is how they can tell the top-level
// document from a frame.
bool ScriptedBrowser::PlayLoad(const HtmlPage& page) {
  if (RaiseBeforeNavigate2(page.url)) return false;
  RaiseDownloadBegin();
  // Set before DownloadComplete is raised, so handlers of that event and of DocumentComplete
  // already read the new page.
  SetHtmlDocument(page);
  RaiseDownloadComplete();
  for (std::int32_t i = 0; i < page.frame_count; ++i) RaiseDocumentComplete(MakeFrame());
  RaiseDocumentComplete();
  return true;
}

std::shared_ptr<ScriptedDownload> ScriptedBrowser::PlayDownload(const std::string& url,
                                                                const std::string& name) {
  if (RaiseBeforeNavigate2(url)) return nullptr;
  RaiseDownloadBegin();
  RaiseDownloadComplete();
  // Checked after the events, so a handler that turns `attended` off during them still prevents
  // the prompt.
  if (!attended || !prompts.download) return nullptr;
  auto download = std::make_shared<ScriptedDownload>(name, url);
  // For a widget that is in no window, GTK returns the topmost ancestor, possibly the label
  // itself, hence the check before treating it as a window. The prompt then gets a null owner.
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(stand_in_.gobj()));
  Gtk::Window* owner =
      gtk_widget_is_toplevel(top) && GTK_IS_WINDOW(top) ? Glib::wrap(GTK_WINDOW(top)) : nullptr;
  browser::Guarded([&] { prompts.download(owner, download); });
  return download;
}

void ScriptedDownload::SaveTo(const std::string& path) {
  calls.push_back("SaveTo:" + path);
  // Nothing is written to disk; the path is only kept for PlayFinished to report.
  path_ = path;
}

void ScriptedDownload::Cancel() {
  calls.push_back("Cancel");
  // A late cancel is still recorded in `calls` but raises nothing.
  if (ended_) return;
  // Set before raising, so a handler that cancels again cannot cause a second end event.
  ended_ = true;
  Raise(Cancelled);
}

void ScriptedDownload::PlayProgress(std::uint64_t received, std::uint64_t total) {
  if (!ended_) Raise(Progress, received, total);
}

void ScriptedDownload::PlayFinished() {
  if (ended_) return;
  ended_ = true;
  Raise(Finished, path_);
}

void ScriptedDownload::PlayFailed(const std::string& reason) {
  if (ended_) return;
  ended_ = true;
  Raise(Failed, reason);
}

void ScriptedBrowser::GoBack() {
  Record("GoBack", Op::GoBack);
}

void ScriptedBrowser::GoForward() {
  Record("GoForward", Op::GoForward);
}

void ScriptedBrowser::GoHome() {
  Record("GoHome", Op::GoHome);
}

void ScriptedBrowser::Navigate(const std::string& url) {
  Record("Navigate:" + url, Op::Navigate);
}

void ScriptedBrowser::Refresh() {
  Record("Refresh", Op::Refresh);
}

void ScriptedBrowser::RefreshBypassingCache() {
  Record("RefreshBypassingCache", Op::Refresh);
}

void ScriptedBrowser::ShowInspector(bool shown) {
  Record(shown ? "ShowInspector:1" : "ShowInspector:0", Op::Inspector);
  // Reached only when Record did not throw, so a failed call leaves the shown state as it was.
  inspector_shown = shown;
}

void ScriptedBrowser::SaveElementPicture(const std::string& path, SaveDone done) {
  Record("SaveElementPicture:" + path, Op::Picture);
  // Called before this method returns, unlike script completions. If Op::Picture is set to fail,
  // Record throws and `done` is not called at all.
  done(picture_error);
}

void ScriptedBrowser::SavePagePicture(const std::string& path, SaveDone done) {
  Record("SavePagePicture:" + path, Op::Picture);
  done(picture_error);
}

void ScriptedBrowser::SaveConsoleLog(const std::string& path, SaveDone done) {
  Record("SaveConsoleLog:" + path, Op::ConsoleLog);
  done(console_log_error);
}

void ScriptedBrowser::SaveNetworkLog(const std::string& path, bool bodies, SaveDone done) {
  Record((bodies ? "SaveNetworkLogWithBodies:" : "SaveNetworkLog:") + path, Op::NetworkLog);
  done(network_log_error);
}

void ScriptedBrowser::Stop() {
  Record("Stop", Op::Stop);
}

void ScriptedBrowser::LoadHtml(const std::string& html, const std::string& url) {
  // Kept before Record can throw, so a test can read the markup even of a failed load. The current
  // document is not changed.
  loaded_html = html;
  Record("LoadHtml:" + url, Op::Navigate);
}

void ScriptedBrowser::TerminatePage() {
  Record("TerminatePage", Op::Stop);
}

browser::DocumentPtr ScriptedBrowser::Document() {
  ThrowIfFailing(Op::Document);
  return document_;
}

void ScriptedBrowser::SetSilent(bool silent) {
  Record(silent ? "Silent:1" : "Silent:0", Op::SetSilent);
  silent_ = silent;
}

void ScriptedBrowser::Record(std::string call, Op op) {
  // Logged before the failure check, so a failing call still appears in `calls`.
  calls.push_back(std::move(call));
  ThrowIfFailing(op);
}

void ScriptedBrowser::ThrowIfFailing(Op op) const {
  if (const auto failure = failures_.find(op); failure != failures_.end()) {
    throw browser::Error(failure->second);
  }
}

// A run is logged first, then may be refused by a throw, and only then gets its outcome. If
// script_outcomes maps "f()" to Fail("x"), running "f()" calls `done` with "x" on an idle turn,
// while other code follows script_outcome.
void ScriptedBrowser::RunScript(const std::string& code, const std::string& language,
                                browser::ScriptDone done) {
  scripts.push_back({code, language});
  ThrowIfFailing(Op::ExecScript);
  const auto named = script_outcomes.find(code);
  const ScriptOutcome& outcome = named != script_outcomes.end() ? named->second : script_outcome;
  switch (outcome.kind) {
    case ScriptOutcome::Kind::Succeed:
      DeliverLater(state_, std::move(done), std::nullopt);
      break;
    case ScriptOutcome::Kind::Fail:
      DeliverLater(state_, std::move(done), outcome.message);
      break;
    case ScriptOutcome::Kind::Hold:
      // Appended at the back while CompleteHeldScript takes from the front, so runs complete in
      // the order they were given.
      held_.push_back(std::move(done));
      break;
  }
}

std::unique_ptr<browser::Browser> ScriptedBrowserFactory::Create(browser::Browser* related) {
  // Counts the controls made so far. A throw below adds no entry, so the next Create gets the same
  // index.
  const std::size_t index = made_.size();
  if (const auto failure = create_failures_.find(index); failure != create_failures_.end()) {
    throw browser::Error(failure->second);
  }
  auto made = std::make_unique<ScriptedBrowser>();
  made->prompts = prompts;
  // Entered before the setups run, so a setup can already reach this control through At(index).
  // The entry stays after the control is destroyed, which keeps later indices stable.
  made_.push_back({made->state_, related});
  if (const auto setups = setups_.find(index); setups != setups_.end()) {
    for (const auto& setup : setups->second) setup(*made);
  }
  return made;
}

void ScriptedBrowserFactory::Prepare(std::size_t index,
                                     std::function<void(ScriptedBrowser&)> setup) {
  // Several setups for one index run in the order they were added; adding one after that control
  // was made has no effect on it.
  setups_[index].push_back(std::move(setup));
}

void ScriptedBrowserFactory::FailOn(std::size_t index, Op op, std::string message) {
  Prepare(index,
          [op, message = std::move(message)](ScriptedBrowser& made) { made.FailOn(op, message); });
}

void ScriptedBrowserFactory::FailCreate(std::size_t index, std::string message) {
  create_failures_[index] = std::move(message);
}

bool ScriptedBrowserFactory::Alive(std::size_t index) const {
  // False both for an index not made yet and for a control already destroyed; At tells the two
  // apart by its message.
  return index < made_.size() && ScriptedAccess::Owner(made_[index].state) != nullptr;
}

ScriptedBrowser& ScriptedBrowserFactory::At(std::size_t index) const {
  if (index >= made_.size()) {
    throw std::logic_error("scripted browser " + std::to_string(index) + " was not made");
  }
  auto* made = ScriptedAccess::Owner(made_[index].state);
  if (!made) throw std::logic_error("scripted browser " + std::to_string(index) + " is gone");
  return *made;
}

browser::Browser* ScriptedBrowserFactory::Related(std::size_t index) const {
  if (index >= made_.size()) {
    throw std::logic_error("scripted browser " + std::to_string(index) + " was not made");
  }
  // Returned as Create received it, with no check that it still exists, so compare it rather than
  // dereference it.
  return made_[index].related;
}

void ScriptedBrowser::SetReport(browser::LoadReport report) {
  // Stored before the event is raised, so handlers that call Report() get the new one.
  report_ = std::move(report);
  RaiseReportChanged();
}

}  // namespace test
