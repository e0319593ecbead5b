#include "window/Func.h"

#include <giomm/appinfo.h>
#include <giomm/file.h>
#include <glibmm/uriutils.h>

#include <memory>
#include <optional>
#include <utility>

namespace Func {
namespace {

// The current document seen as HTML: none when the control holds no document, an error when it
// holds a document of another kind. A failure of the control itself passes on.
std::shared_ptr<browser::HtmlDocument> ReadHtmlDocument(browser::Browser& browser) {
  const browser::DocumentPtr document = browser.Document();
  if (!document) return nullptr;
  std::shared_ptr<browser::HtmlDocument> html = document->AsHtmlDocument();
  if (!html) throw browser::Error("当前文档不是 HTML 文档");
  return html;
}

// The top-level document's window, or none for every reason that the script cannot run there.
std::shared_ptr<browser::HtmlWindow> ReadScriptWindow(browser::Browser& browser) noexcept {
  try {
    const auto html = ReadHtmlDocument(browser);
    return html ? html->ParentWindow() : nullptr;
  } catch (...) {
    return nullptr;
  }
}

// Asks a late-bound object for a member whose value must be another object.
browser::DispatchPtr InvokeObject(browser::Dispatch& object, std::string_view member) {
  return browser::ToDispatch(object.Invoke(member));
}

// What the desktop is handed: links as they are, a bare path as the address of that file. An
// empty target stays empty, so that it opens nothing rather than the current folder.
std::string TargetUri(const std::string& target) {
  if (target.empty() || !Glib::uri_parse_scheme(target).empty()) return target;
  return Gio::File::create_for_path(target)->get_uri();
}

}  // namespace

std::string GetDocUrl(browser::Browser& browser) {
  const auto html = ReadHtmlDocument(browser);
  return html ? html->Url() : std::string();
}

std::string GetDocTitle(browser::Browser& browser) {
  const auto html = ReadHtmlDocument(browser);
  return html ? html->Title() : std::string();
}

void RunScript(browser::Browser& browser, const std::string& script,
               std::function<void(bool)> done) {
  if (!done) done = [](bool) {};
  const auto window = ReadScriptWindow(browser);
  if (!window) {
    done(false);
    return;
  }
  // The engine might report and still throw; the caller hears of the run once.
  auto pending = std::make_shared<std::optional<std::function<void(bool)>>>(std::move(done));
  auto report = [pending](bool ran) {
    if (!*pending) return;
    auto callback = std::move(**pending);
    pending->reset();
    callback(ran);
  };
  try {
    window->ExecScript(script, "javascript",
                       [report](const std::optional<std::string>& error) { report(!error); });
  } catch (...) {
    report(false);
  }
}

std::int32_t GetFrameCount(browser::Browser& browser) {
  const browser::DispatchPtr application = browser.Application();
  if (!application) throw browser::Error("浏览器控件没有自动化对象");
  const browser::DispatchPtr document = InvokeObject(*application, "Document");
  if (!document) return 0;
  const browser::DispatchPtr frames = InvokeObject(*document, "Frames");
  if (!frames) throw browser::Error("Frames 没有给出对象");
  return browser::ToInt32(frames->Invoke("Length"));
}

std::string GetBodyHtml(browser::Browser& browser) {
  const auto html = ReadHtmlDocument(browser);
  if (!html) return std::string();
  const auto body = html->Body();
  return body ? body->InnerHtml() : std::string();
}

void ShellOpen(Gtk::Window* owner, const std::string& target) {
  // What the desktop answers is not ours to report: a target that nothing opens stays unopened.
  try {
    const std::string uri = TargetUri(target);
    if (owner) {
      owner->show_uri(uri, GDK_CURRENT_TIME);
    } else {
      Gio::AppInfo::launch_default_for_uri(uri);
    }
  } catch (...) {
  }
}

}  // namespace Func
