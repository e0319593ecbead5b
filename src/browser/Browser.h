// The browser control as the windows see it: operations, properties, a small document model,
// late-bound members and events. Nothing here names an engine; src/browser/webkit/ implements
// it over WebKitGTK and the tests implement it with a scripted stand-in.
#pragma once

#include "browser/LoadReport.h"

#include <gtkmm/widget.h>
#include <sigc++/signal.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace Gtk {
class Window;
}

namespace browser {

// Every failure that the control reports.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A late-bound call asked for a member that the object does not have.
class UnknownMember : public Error {
 public:
  explicit UnknownMember(std::string_view member);
  const std::string& Member() const { return member_; }

 private:
  std::string member_;
};

class Dispatch;
using DispatchPtr = std::shared_ptr<Dispatch>;

// What a late-bound member gives back: nothing, a number, a text or another object.
using Value = std::variant<std::monostate, std::int64_t, std::string, DispatchPtr>;

// An object whose members are invoked by name. Names match without regard to letter case.
class Dispatch {
 public:
  virtual ~Dispatch() = default;
  // Invokes the member as a method without arguments or reads it as a property, whichever the
  // object offers, and returns its value. Throws UnknownMember when the name is not known.
  virtual Value Invoke(std::string_view member) = 0;
};

// True when the two names are the same, ASCII letter case ignored (member names are ASCII).
bool SameMemberName(std::string_view a, std::string_view b);

// The value as a 32-bit integer; an error when it is not a number.
std::int32_t ToInt32(const Value& value);
// The value as an object; none for an empty value, an error for a number or a text.
DispatchPtr ToDispatch(const Value& value);

// The markup element of a document (its body).
class Element {
 public:
  virtual ~Element() = default;
  virtual std::string InnerHtml() const = 0;
};

// Outcome of a script run: nothing on success, the engine's message on failure.
using ScriptDone = std::function<void(const std::optional<std::string>& error)>;

// The window of a top-level document.
class HtmlWindow {
 public:
  virtual ~HtmlWindow() = default;
  // Runs the code in the page. Returns at once; `done` is called on the main thread once the
  // engine has run it, also when the view is gone by then (with an error).
  virtual void ExecScript(const std::string& code, const std::string& language,
                          ScriptDone done) = 0;
};

// The HTML view of a document. The reads are of the view's latest snapshot.
class HtmlDocument {
 public:
  virtual ~HtmlDocument() = default;
  virtual std::string Url() const = 0;
  virtual std::string Title() const = 0;
  // None while the document has no body element.
  virtual std::shared_ptr<Element> Body() const = 0;
  virtual std::shared_ptr<HtmlWindow> ParentWindow() const = 0;
};

// A document as the control holds it. Also late-bound: an HTML document knows "Frames", whose
// value knows "Length"; a document of another kind knows neither.
class Document : public Dispatch {
 public:
  // The HTML view of the document, or none when it is a document of another kind.
  virtual std::shared_ptr<HtmlDocument> AsHtmlDocument() = 0;
};
using DocumentPtr = std::shared_ptr<Document>;

// A script error of a page, as the control's detailed script-error prompt tells it.
struct ScriptError {
  std::string message;
  std::string source;
  std::int64_t line = 0;
};
// Shows that prompt, owned by the window the control is in (none when it is in none). The
// control knows no windows of the program's: whoever makes it hands it the way to ask.
using ScriptErrorPrompt = std::function<void(Gtk::Window* owner, const ScriptError& error)>;

// A dialog that a page asks for.
struct PageDialog {
  enum class Kind { Alert, Confirm, Prompt, LeavePage };
  Kind kind = Kind::Alert;
  std::string message;       // the page's text, to be shown as plain text
  std::string default_text;  // what a prompt's entry starts with
  // From the second dialog of a document on: the user may stop the document's dialogs.
  bool offer_block = false;
};
struct PageDialogAnswer {
  bool accepted = false;  // OK rather than Cancel
  std::string text;       // a prompt's entry, when accepted
  bool block_further = false;
};
// Shows a page's dialog, owned by the window the control is in, without holding up that
// window: only the page waits. `answer` is called once, when the user answers. Gives the way
// to close the dialog unanswered, for when the page moves on first.
using PageDialogPrompt =
    std::function<std::function<void()>(Gtk::Window* owner, const PageDialog& dialog,
                                        std::function<void(const PageDialogAnswer&)> answer)>;

// A server that wants to know who the user is before it gives a page (HTTP authentication).
struct LoginRequest {
  std::string host;   // the server's host name, as the address gave it
  unsigned port = 0;  // the server's port
  std::string realm;  // the server's own words for what is protected, to be shown as plain text
  // The login last given for it was refused.
  bool retry = false;
};
// What the user typed. Whoever holds one lets it go as soon as it has been handed on.
struct Login {
  std::string user;
  std::string password;
};
// Shows a login box for the request, owned by the window the control is in, without holding up
// that window: only the page waits. `answer` is called once, when the user answers: with the
// login, or with none when the user cancels. Gives the way to close the box unanswered, for
// when the page moves on first.
using LoginPrompt = std::function<std::function<void()>(
    Gtk::Window* owner, const LoginRequest& request,
    std::function<void(const std::optional<Login>& login)> answer)>;
// A download that a control has begun: a response its view cannot show (an attachment, a
// type it cannot display) or a link that asks to be saved. The control hands it on once its
// name is known; whoever takes it answers where it goes, or cancels it, and follows it. The
// file is written as it arrives, only where SaveTo says. Its signals come on the main thread,
// and each download ends once: Finished, Failed or Cancelled.
class Download {
 public:
  virtual ~Download() = default;
  Download() = default;
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;

  // The name the server or the link suggested, made a plain file name (CleanSuggestedName).
  virtual std::string SuggestedName() const = 0;
  // The address it comes from.
  virtual std::string Url() const = 0;
  // Where the user chose to save it; a file already there is replaced (the user was asked).
  // Answered once; the download does not begin before.
  virtual void SaveTo(const std::string& path) = 0;
  // Stops it, also before SaveTo; what it wrote is removed. Cancelled follows.
  virtual void Cancel() = 0;

  // Progress(received, total): bytes written so far, and the whole size (0 when the server did
  // not tell it).
  sigc::signal<void(std::uint64_t, std::uint64_t)> Progress;
  // Finished(path): the whole file is at path.
  sigc::signal<void(const std::string&)> Finished;
  // Failed(reason): it ended without the file; the reason as the engine words it.
  sigc::signal<void(const std::string&)> Failed;
  sigc::signal<void()> Cancelled;
};
using DownloadPtr = std::shared_ptr<Download>;
// Takes a download of the control in `owner` (none when it is in no window): asks where it
// goes and shows its progress. Dropping the download before it ends cancels it.
using DownloadPrompt = std::function<void(Gtk::Window* owner, const DownloadPtr& download)>;

// How a control asks the user, handed to it by whoever makes it.
struct Prompts {
  ScriptErrorPrompt script_error;
  PageDialogPrompt page_dialog;
  LoginPrompt login;
  DownloadPrompt download;
};

// The browser control: one view, its operations, properties and events. All calls and events
// run on the main thread; an event's handlers run to their end before the next event comes.
class Browser {
 public:
  virtual ~Browser() = default;
  Browser() = default;
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // The widget to place in a window.
  virtual Gtk::Widget& Widget() = 0;

  // Operations. Each returns at once; what follows arrives as events. A failure is an Error.
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual void GoHome() = 0;
  virtual void Navigate(const std::string& url) = 0;
  virtual void Refresh() = 0;
  // Reloads the page and everything in it from the servers, past every cache.
  virtual void RefreshBypassingCache() = 0;
  virtual void Stop() = 0;
  // Recovery after engine faults.
  // Shows the markup as the page at `url`: a page of the program's own, such as an error page.
  virtual void LoadHtml(const std::string& html, const std::string& url) = 0;
  // Ends the page's process, so that a page that no longer answers stops; ProcessTerminated
  // follows with PageEnd::Terminated.
  virtual void TerminatePage() = 0;

  // The control's own automation object: the same object for the whole life of the control,
  // compared by identity with DocumentComplete's pDisp and handed out as NewWindow2's ppDisp.
  // Late-bound, it knows "Document".
  virtual DispatchPtr Application() = 0;
  // The current document, or none.
  virtual DocumentPtr Document() = 0;
  // While true the control shows no dialogs of its own, script-error prompts among them.
  virtual bool Silent() const = 0;
  virtual void SetSilent(bool silent) = 0;
  // Whether a user is before the control (the default): the page's own dialogs and the
  // servers' logins then reach the user whatever Silent says, what the view cannot show
  // becomes a download that asks the user, and the user may pass a bad certificate. An
  // unattended control (a hidden one) asks nothing: it answers dialogs at once (alert returns,
  // confirm gives false, prompt null, the page may be left), goes on without a login, so that
  // the load shows the server's answer without one, drops what its view cannot show and links
  // that ask to be saved, as a cancelled navigation, and accepts no bad certificate, not even
  // one that the user accepted in another control.
  virtual void SetAttended(bool attended) = 0;
  // The engine's web inspector for the page (elements, console, network, sources, storage,
  // timelines), docked below the page until the user detaches it, or hidden. An unattended
  // control has none: showing it does nothing.
  virtual void ShowInspector(bool shown) = 0;
  virtual bool InspectorShown() const = 0;
  // Saves a picture of the whole document, not just what is in view, as a PNG file at `path`.
  // `done` follows on the main thread, with none on success or else the reason, unless the
  // control is gone by then.
  using PictureDone = std::function<void(const std::optional<std::string>& error)>;
  virtual void SavePagePicture(const std::string& path, PictureDone done) = 0;
  // What the control has seen of the load of the top-level document shown, from the navigation
  // that began it on; a frame's navigation leaves it.
  virtual LoadReport Report() const = 0;
  // Reads the shown document's navigation timing and its frame tree into the report;
  // ReportChanged follows. Asked before the load's document has committed, they are read after
  // its commit; asked during the load, again once it is complete; never another document's.
  // Not done on every load: the script that reads them makes the engine set up a script world
  // for every later document of the view, which costs each load about a millisecond, so the
  // window asks when the tester looks at what they tell.
  virtual void ReadReportTiming() = 0;
  // A tip that shows the timing or the frame tree is up (the window has asked for it and the
  // pointer is still on it), or has gone. While it is up, the timing is read for every load at
  // its commit and again at its completion, so that the tip follows the document shown.
  virtual void SetReportTipOpen(bool open) = 0;

  // Events. The control raises them; each emission runs under the error guard, so a handler's
  // exception reaches the application's error handler and the control goes on.
  // BeforeNavigate2(URL, Cancel): every navigation, top level and frames. Cancel drops it.
  sigc::signal<void(const std::string&, bool&)> BeforeNavigate2;
  // NewWindow2(ppDisp, Cancel): a page asks for a new window. Cancel refuses it (the page's
  // window.open gets null); ppDisp set to another control's Application() loads the request
  // there; neither opens a plain browser window of the control's own.
  sigc::signal<void(DispatchPtr&, bool&)> NewWindow2;
  // DocumentComplete(pDisp): a frame's document, or last the top document with pDisp equal
  // to Application().
  sigc::signal<void(const DispatchPtr&)> DocumentComplete;
  sigc::signal<void()> DownloadBegin;
  sigc::signal<void()> DownloadComplete;
  // StatusTextChange(Text): the link under the pointer, empty when it leaves.
  sigc::signal<void(const std::string&)> StatusTextChange;
  // CommandStateChange(Command, Enable).
  sigc::signal<void(std::int32_t, bool)> CommandStateChange;

  // Recovery after engine faults.
  // Why a page's process ended.
  enum class PageEnd { Crashed, OutOfMemory, Terminated };
  // ProcessTerminated(reason): the page's process has ended and the page with it; a load that
  // was open has been completed (DownloadComplete) before this comes.
  sigc::signal<void(PageEnd)> ProcessTerminated;
  // Unresponsive: the page no longer answers (a script that does not end, for instance).
  sigc::signal<void()> Unresponsive;

  // PagePictureAsked: the user asked for a picture of the whole page (the page's context
  // menu holds the item while the control is attended).
  sigc::signal<void()> PagePictureAsked;

  // ReportChanged: Report() has changed; at most once per main-loop turn.
  sigc::signal<void()> ReportChanged;

  static constexpr std::int32_t CSC_NAVIGATEFORWARD = 1;
  static constexpr std::int32_t CSC_NAVIGATEBACK = 2;

 protected:
  // Emission helpers for implementations: each runs the handlers under the error guard.
  bool RaiseBeforeNavigate2(const std::string& url);  // gives Cancel
  void RaiseNewWindow2(DispatchPtr& ppDisp, bool& cancel);
  void RaiseDocumentComplete(const DispatchPtr& pDisp);
  void RaiseDownloadBegin();
  void RaiseDownloadComplete();
  void RaiseStatusTextChange(const std::string& text);
  void RaiseCommandStateChange(std::int32_t command, bool enable);
  void RaiseProcessTerminated(PageEnd reason);
  void RaiseUnresponsive();
  void RaisePagePictureAsked();
  void RaiseReportChanged();
};

// Makes the controls of one window. `related` is a control already made whose engine
// resources the new one may share, or none.
class BrowserFactory {
 public:
  virtual ~BrowserFactory() = default;
  virtual std::unique_ptr<Browser> Create(Browser* related) = 0;
};

}  // namespace browser
