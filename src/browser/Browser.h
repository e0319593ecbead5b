// The browser control as the windows see it: operations, properties, a small document model,
// late-bound members and events. Nothing here names an engine; src/browser/webkit/ implements
// it over WebKitGTK and the tests implement it with a scripted stand-in.
#pragma once

#include "browser/DocumentModel.h"
#include "browser/Event.h"
#include "browser/LoadReport.h"
#include "browser/NetworkConditions.h"
#include "browser/SiteData.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The control's widget is the toolkit's; the control itself needs no toolkit.
namespace Gtk {
class Widget;
}

namespace browser {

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
  using SaveDone = std::function<void(const std::optional<std::string>& error)>;
  virtual void SavePagePicture(const std::string& path, SaveDone done) = 0;
  // Saves a picture of the whole element that was under the pointer when the page's context
  // menu was opened last, however much of it is scrolled out of view, as a PNG file at `path`;
  // `done` as above.
  virtual void SaveElementPicture(const std::string& path, SaveDone done) = 0;
  // The network log of the top-level page shown, kept from the start of its load until the next
  // one: every request of the page and its frames, as a HAR 1.2 file at `path`, with the
  // response bodies the engine still holds when `bodies` (up to 10 MB in a file). `done` follows
  // as for the page's picture.
  virtual void SaveNetworkLog(const std::string& path, bool bodies, SaveDone done) = 0;
  // The name offered for it: "HOST-YYYYMMDD-HHMMSS.har", when the page's load began.
  virtual std::string NetworkLogName() const = 0;
  // The console log of the top-level page shown, from the start of its load: each message of
  // the page's console and each script error, of the page and its frames, as a line of JSON
  // (JSON Lines) at `path`. `done` follows as for the page's picture.
  virtual void SaveConsoleLog(const std::string& path, SaveDone done) = 0;
  // The name offered for it: "HOST-YYYYMMDD-HHMMSS.console.jsonl", when the page's load began.
  virtual std::string ConsoleLogName() const = 0;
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

  // Emulation: what pages are given in place of the engine's defaults.
  // The user agent from the next load on, in navigator.userAgent and in the request header
  // alike; the engine's site-specific quirks, which give some sites another one, are off while
  // it is set. Empty: the engine's own. An unattended control keeps the engine's own.
  virtual void SetUserAgent(const std::string& user_agent) = 0;
  // The pages' prefers-color-scheme, at once and in every control: the engine reads it from
  // the toolkit's dark-theme preference, which the program's own windows follow too.
  enum class ColorScheme { System, Light, Dark };
  virtual void SetColorScheme(ColorScheme scheme) = 0;
  // navigator.languages and Accept-Language, first choice first, from the next load on, for
  // every control: the engine holds one list for all. Empty: the desktop's.
  virtual void SetLanguages(const std::vector<std::string>& languages) = 0;
  // The window holds the view at a size of its own inside a scrolled area, or no longer does;
  // the engine may then draw it another way.
  virtual void SetHeldAtSize(bool held) = 0;
  // The network the control's pages get, from their next request on; an empty one is the real
  // network, with nothing of the program's in its path. An unattended control keeps the real one.
  virtual void SetNetworkConditions(const NetworkConditions& conditions) = 0;

  // Events. The control raises them; each emission runs under the error guard, so a handler's
  // exception reaches the application's error handler and the control goes on.
  // BeforeNavigate2(URL, Cancel): every navigation, top level and frames. Cancel drops it.
  Event<Browser, void(const std::string&, bool&)> BeforeNavigate2;
  // NewWindow2(ppDisp, Cancel): a page asks for a new window. Cancel refuses it (the page's
  // window.open gets null); ppDisp set to another control's Application() loads the request
  // there; neither opens a plain browser window of the control's own.
  Event<Browser, void(DispatchPtr&, bool&)> NewWindow2;
  // DocumentComplete(pDisp): a frame's document, or last the top document with pDisp equal
  // to Application().
  Event<Browser, void(const DispatchPtr&)> DocumentComplete;
  // DownloadBegin and DownloadComplete: a page's load begins, and its top-level document has
  // been parsed or its load has ended without one. They are the control's names for a page's
  // load, not a file's: file downloads are Download objects handed to the host's prompt.
  Event<Browser, void()> DownloadBegin;
  Event<Browser, void()> DownloadComplete;
  // StatusTextChange(Text): the link under the pointer, empty when it leaves.
  Event<Browser, void(const std::string&)> StatusTextChange;
  // CommandStateChange(Command, Enable).
  Event<Browser, void(std::int32_t, bool)> CommandStateChange;

  // Recovery after engine faults.
  // Why a page's process ended.
  enum class PageEnd { Crashed, OutOfMemory, Terminated };
  // ProcessTerminated(reason): the page's process has ended and the page with it; a load that
  // was open has been completed (DownloadComplete) before this comes.
  Event<Browser, void(PageEnd)> ProcessTerminated;
  // Unresponsive: the page no longer answers (a script that does not end, for instance).
  Event<Browser, void()> Unresponsive;

  // PagePictureAsked: the user asked for a picture of the whole page (the page's context
  // menu holds the item while the control is attended).
  Event<Browser, void()> PagePictureAsked;
  // ElementPictureAsked: the user asked for a picture of the element under the pointer (the
  // page's context menu holds the item while the control is attended).
  Event<Browser, void()> ElementPictureAsked;
  // DeviceBarAsked: the user asked to show or hide the window's device bar (the page's context
  // menu holds the item while the control is attended).
  Event<Browser, void()> DeviceBarAsked;
  // NetworkLogAsked(bodies): the user asked to save the page's network log, with the response
  // bodies or without (two items of the page's context menu while the control is attended).
  Event<Browser, void(bool)> NetworkLogAsked;
  // CookiesAsked: the user asked for the window of the run's cookies and site storage (the
  // page's context menu holds the item while the control is attended).
  Event<Browser, void()> CookiesAsked;
  // ConsoleLogAsked: the user asked to save the page's console log (the page's context menu
  // holds the item while the control is attended).
  Event<Browser, void()> ConsoleLogAsked;
  // NetworkLogNotWritten(reason): a network log file that the control writes of its own accord
  // (a folder for them was given at start) could not be written; the log goes on.
  Event<Browser, void(const std::string&)> NetworkLogNotWritten;

  // ReportChanged: Report() has changed; at most once per main-loop turn.
  Event<Browser, void()> ReportChanged;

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
  void RaiseElementPictureAsked();
  void RaiseDeviceBarAsked();
  void RaiseNetworkLogAsked(bool bodies);
  void RaiseCookiesAsked();
  void RaiseNetworkLogNotWritten(const std::string& reason);
  void RaiseConsoleLogAsked();
  void RaiseReportChanged();
};

// Makes the controls of one window. `related` is a control already made whose engine
// resources the new one may share, or none.
class BrowserFactory {
 public:
  virtual ~BrowserFactory() = default;
  virtual std::unique_ptr<Browser> Create(Browser* related) = 0;
  // A control that is never shown in a window and that no one drives (the hidden browser): a
  // WebDriver session never sees it among its windows.
  virtual std::unique_ptr<Browser> CreateHidden(Browser* related) { return Create(related); }
  // The cookies and site storage of the controls made by Create, or none where the controls
  // keep nothing the windows may see. The hidden controls' are their own and are not these.
  virtual SiteData* Sites() { return nullptr; }
};

}  // namespace browser
