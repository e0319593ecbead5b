// The browser layer's part in the web process. For every view it tells the layer when its
// page has been made in this process, when the top-level document has been parsed, when its window
// has loaded and when one of its frame elements has loaded, with what the layer keeps of the
// document (browser/webkit/PageReportCodec.h); and the messages of the engine's console for the
// page: all of them while the layer keeps console logs, else the errors for its load reports;
// and each request that the engine's content blockers stopped.
//
// It reads the document through the engine's own DOM objects and listens with native event
// listeners: no script of ours runs in the page for it, so the page gets no script world of
// ours and cannot see the reports, and a page cannot send the engine's messages itself.
#include "browser/GlibOwners.h"
#include "browser/webkit/GObjectRef.h"
#include "browser/webkit/PageReportCodec.h"

#include <webkit2/webkit-web-extension.h>

#include <unistd.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace codec = browser::webkit::codec;
using browser::webkit::GObjectRef;

using browser::GText;

std::string Text(gchar* owned) {
  const GText text(owned);
  return text ? text.get() : "";
}

// What the extension keeps of a view's top-level document, on its WebKitWebPage.
struct PageState {
  // The document reported last and its window, held: a new document cannot be mistaken for
  // the one held, and the listeners set up through them last as long as they are held.
  GObjectRef<WebKitDOMDocument> document;
  GObjectRef<WebKitDOMDOMWindow> window;
  std::string id;
  bool loaded = false;                   // its window's load has been reported
  std::optional<std::string> sent_body;  // the body markup last sent
  std::string console_document;          // the address whose console errors are counted
  int console_sent = 0;
  std::vector<std::string> blocked;  // requests blocked, to be told on the next idle turn
};

// Runs a callback's work: nothing it throws goes back into the engine.
template <typename Work>
void Safely(Work&& work) noexcept {
  try {
    work();
  } catch (const std::exception& error) {
    g_warning("page extension: %s", error.what());
  } catch (...) {
    g_warning("page extension: unknown error");
  }
}

constexpr const char* kStateKey = "keshie-page-state";
std::uint64_t document_count = 0;

PageState& State(WebKitWebPage* page) {
  auto* state = static_cast<PageState*>(g_object_get_data(G_OBJECT(page), kStateKey));
  if (!state) {
    state = new PageState;  // owned by the page from here on
    g_object_set_data_full(G_OBJECT(page), kStateKey, state,
                           [](gpointer data) { delete static_cast<PageState*>(data); });
  }
  return *state;
}

void Send(WebKitWebPage* page, const codec::Wire& wire) {
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(wire.name, wire.parameters),
                                       nullptr, nullptr, nullptr);
}

GObjectRef<WebKitDOMDOMWindow> WindowOf(WebKitDOMDocument* document) {
  return GObjectRef<WebKitDOMDOMWindow>::Adopt(webkit_dom_document_get_default_view(document));
}

std::int64_t FrameCount(WebKitDOMDocument* document) {
  const auto window = WindowOf(document);
  return window ? webkit_dom_dom_window_get_length(window.get()) : 0;
}

void ReportDocument(WebKitWebPage* page, PageState& state, browser::DocumentReport::Stage stage) {
  WebKitDOMDocument* document = webkit_web_page_get_dom_document(page);
  if (!document) return;
  browser::DocumentReport report;
  report.stage = stage;
  report.doc = state.id;
  WebKitDOMHTMLElement* body = webkit_dom_document_get_body(document);
  if (!body) {
    state.sent_body.reset();
  } else {
    std::string html = Text(webkit_dom_element_get_inner_html(WEBKIT_DOM_ELEMENT(body)));
    if (html != state.sent_body) {
      state.sent_body = html;
      report.body = std::move(html);
    }
  }
  report.url = Text(webkit_dom_document_get_url(document));
  report.title = Text(webkit_dom_document_get_title(document));
  report.is_html = WEBKIT_DOM_IS_HTML_DOCUMENT(document);
  report.has_body = body != nullptr;
  report.frames = FrameCount(document);
  Send(page, codec::Encode(report));
}

void ReportFrameLoad(WebKitWebPage* page, const PageState& state) {
  WebKitDOMDocument* document = webkit_web_page_get_dom_document(page);
  if (!document) return;
  Send(page, codec::Encode(browser::FrameLoadReport{state.id, FrameCount(document)}));
}

// What a listener knows: the page, without keeping it, and the document it was set up for.
// A window can outlive its first document (the first page after about:blank takes over its
// window), so a listener checks that its document is still the one shown.
struct Listener {
  GWeakRef page;
  std::string id;
};

// The listener's page while it shows the listener's document, else none.
GObjectRef<WebKitWebPage> PageOf(Listener& listener, PageState*& state) {
  auto page =
      GObjectRef<WebKitWebPage>::Adopt(static_cast<WebKitWebPage*>(g_weak_ref_get(&listener.page)));
  if (!page) return {};
  state = &State(page.get());
  if (state->id != listener.id) return {};
  return page;
}

void Listen(WebKitWebPage* page, const PageState& state, WebKitDOMEventTarget* target,
            const char* event, GCallback callback, bool capture) {
  auto* listener = new Listener;  // owned by the closure from here on
  g_weak_ref_init(&listener->page, page);
  listener->id = state.id;
  GClosure* closure = g_cclosure_new(callback, listener, [](gpointer data, GClosure*) {
    auto* listener = static_cast<Listener*>(data);
    g_weak_ref_clear(&listener->page);
    delete listener;
  });
  webkit_dom_event_target_add_event_listener_with_closure(target, event, closure, capture);
}

void WindowLoaded(WebKitDOMEventTarget*, WebKitDOMEvent*, gpointer data) {
  Safely([&] {
    PageState* state = nullptr;
    const auto page = PageOf(*static_cast<Listener*>(data), state);
    if (!page || state->loaded) return;
    state->loaded = true;
    ReportDocument(page.get(), *state, browser::DocumentReport::Stage::Loaded);
  });
}

bool IsFrameElement(gpointer object) {
  return WEBKIT_DOM_IS_HTML_IFRAME_ELEMENT(object) || WEBKIT_DOM_IS_HTML_FRAME_ELEMENT(object);
}

// A frame element's load event comes when its document and the frames inside it have loaded,
// first load and later navigations alike, and before the window's own load. Load events of
// elements do not reach the window, so this listens on the document, capturing.
void ElementLoaded(WebKitDOMEventTarget*, WebKitDOMEvent* event, gpointer data) {
  Safely([&] {
    const auto target = GObjectRef<WebKitDOMEventTarget>::Adopt(webkit_dom_event_get_target(event));
    if (!target || !IsFrameElement(target.get())) return;
    PageState* state = nullptr;
    const auto page = PageOf(*static_cast<Listener*>(data), state);
    if (page) ReportFrameLoad(page.get(), *state);
  });
}

// The document a frame element shows, if it is of the page's origin.
WebKitDOMDocument* FrameDocument(WebKitDOMNode* element) {
  if (WEBKIT_DOM_IS_HTML_IFRAME_ELEMENT(element)) {
    return webkit_dom_html_iframe_element_get_content_document(
        WEBKIT_DOM_HTML_IFRAME_ELEMENT(element));
  }
  if (WEBKIT_DOM_IS_HTML_FRAME_ELEMENT(element)) {
    return webkit_dom_html_frame_element_get_content_document(
        WEBKIT_DOM_HTML_FRAME_ELEMENT(element));
  }
  return nullptr;
}

// Calls `visit` with each frame element (iframe or frame) of `document`, in document order,
// until it returns true: one walk through the document, and none through one whose window has
// no frames, as most documents' has not.
template <typename Visit>
void ForEachFrameElement(WebKitDOMDocument* document, Visit&& visit) {
  if (FrameCount(document) == 0) return;
  WebKitDOMNodeList* elements =
      webkit_dom_document_query_selector_all(document, "iframe, frame", nullptr);
  if (!elements) return;
  const gulong count = webkit_dom_node_list_get_length(elements);
  for (gulong i = 0; i < count; ++i) {
    if (visit(webkit_dom_node_list_item(elements, i))) break;
  }
  g_object_unref(elements);
}

// Frame elements whose document has loaded already: a frame can load while the document
// that holds it is still being parsed, before the listeners are there. A frame that still
// shows its first, empty document (about:blank) has not loaded: it is on its way or was
// cancelled.
void ReportFramesLoaded(WebKitWebPage* page, const PageState& state, WebKitDOMDocument* document) {
  ForEachFrameElement(document, [&](WebKitDOMNode* element) {
    WebKitDOMDocument* inner = FrameDocument(element);
    if (inner && Text(webkit_dom_document_get_ready_state(inner)) == "complete" &&
        Text(webkit_dom_document_get_url(inner)) != "about:blank") {
      ReportFrameLoad(page, state);
    }
    return false;
  });
}

// The top-level document has been parsed: its title and frame elements are known. A document
// that is parsed anew (document.open) keeps its id.
void DocumentParsed(WebKitWebPage* page) {
  WebKitDOMDocument* document = webkit_web_page_get_dom_document(page);
  if (!document) return;
  PageState& state = State(page);
  if (state.document.get() != document) {
    state.document = GObjectRef<WebKitDOMDocument>::Share(document);
    state.id = std::to_string(getpid()) + "." + std::to_string(webkit_web_page_get_id(page)) + "." +
               std::to_string(++document_count);
    state.loaded = false;
    state.sent_body.reset();
    ReportFramesLoaded(page, state, document);
    Listen(page, state, WEBKIT_DOM_EVENT_TARGET(document), "load", G_CALLBACK(&ElementLoaded),
           true);
    state.window = WindowOf(document);
    if (state.window) {
      Listen(page, state, WEBKIT_DOM_EVENT_TARGET(state.window.get()), "load",
             G_CALLBACK(&WindowLoaded), false);
    }
  }
  ReportDocument(page, state, browser::DocumentReport::Stage::Parsed);
  if (!state.loaded && Text(webkit_dom_document_get_ready_state(document)) == "complete") {
    state.loaded = true;
    ReportDocument(page, state, browser::DocumentReport::Stage::Loaded);
  }
}

void DocumentLoaded(WebKitWebPage* page, gpointer) {
  Safely([&] { DocumentParsed(page); });
}

// Console messages: while the layer keeps the pages' console logs, every message, its text
// cut to kLoggedText characters; else only the errors, for the load report, the first
// kConsoleSent of each top-level document, their texts cut to kConsoleText characters.
constexpr int kConsoleSent = 100;
constexpr glong kConsoleText = 500;
constexpr glong kLoggedText = 100000;

// Whether the layer keeps load reports, and so the page's errors, and whether it keeps the
// console logs, and so every message.
bool reports_kept = true;
bool console_kept = true;

// Whether the top-level document may send one more console error.
bool MaySendConsoleError(WebKitWebPage* page) {
  PageState& state = State(page);
  const char* uri = webkit_web_page_get_uri(page);
  const std::string document = uri ? uri : "";
  if (document != state.console_document) {
    state.console_document = document;
    state.console_sent = 0;
  }
  if (state.console_sent >= kConsoleSent) return false;
  ++state.console_sent;
  return true;
}

// The frame inside `document`, at any depth, whose document's address is `source`, if any.
// Frames of another origin have no document here.
std::optional<std::string> FrameAt(WebKitDOMDocument* document, const std::string& source) {
  std::optional<std::string> found;
  ForEachFrameElement(document, [&](WebKitDOMNode* element) {
    WebKitDOMDocument* inner = FrameDocument(element);
    if (!inner) return false;
    found = Text(webkit_dom_document_get_url(inner)) == source ? source : FrameAt(inner, source);
    return found.has_value();
  });
  return found;
}

// The engine does not say which document a message comes from. A message whose source is
// a frame's document (its inline scripts, its errors) is that frame's; one from a script file
// is taken for the top-level document's.
std::optional<std::string> FrameOf(WebKitWebPage* page, const std::string& source,
                                   const std::string& top) {
  if (source.empty() || source == top) return std::nullopt;
  WebKitDOMDocument* document = webkit_web_page_get_dom_document(page);
  return document ? FrameAt(document, source) : std::nullopt;
}

browser::ConsoleLevel LevelOf(WebKitConsoleMessageLevel level) {
  switch (level) {
    case WEBKIT_CONSOLE_MESSAGE_LEVEL_INFO:
      return browser::ConsoleLevel::Info;
    case WEBKIT_CONSOLE_MESSAGE_LEVEL_WARNING:
      return browser::ConsoleLevel::Warning;
    case WEBKIT_CONSOLE_MESSAGE_LEVEL_ERROR:
      return browser::ConsoleLevel::Error;
    case WEBKIT_CONSOLE_MESSAGE_LEVEL_DEBUG:
      return browser::ConsoleLevel::Debug;
    case WEBKIT_CONSOLE_MESSAGE_LEVEL_LOG:
      break;
  }
  return browser::ConsoleLevel::Log;
}

// A blocked request never reaches the engine's resource signals: its only trace is the
// engine's own console message "Content blocker prevented frame displaying <document> from
// loading a resource from <url>". A frame's own document, blocked, names itself twice: the
// view's load tells of that one.
std::optional<std::string> BlockedUrlOf(const char* text) {
  static constexpr std::string_view kOpening = "Content blocker prevented frame displaying ";
  static constexpr std::string_view kResource = " from loading a resource from ";
  const std::string_view message = text ? text : "";
  if (!message.starts_with(kOpening)) return std::nullopt;
  const std::size_t at = message.rfind(kResource);
  if (at == std::string_view::npos || at < kOpening.size()) return std::nullopt;
  const std::string_view document = message.substr(kOpening.size(), at - kOpening.size());
  const std::string_view url = message.substr(at + kResource.size());
  if (url.empty() || url == document) return std::nullopt;
  return std::string(url);
}

gboolean SendBlocked(gpointer data) {
  auto* page = static_cast<WebKitWebPage*>(data);
  Safely([&] {
    for (std::string& url : std::exchange(State(page).blocked, {})) {
      Send(page, codec::Encode(browser::BlockedReport{std::move(url)}));
    }
  });
  return G_SOURCE_REMOVE;
}

// A request blocked at a redirect is one of the view's resources, which fails with the engine's
// error for a block; the engine's console says so next, in the same turn: that one is left to
// the view.
void NoteBlocked(WebKitWebPage* page, WebKitConsoleMessage* message) {
  static constexpr std::string_view kResourceFailed =
      "Failed to load resource: The URL was blocked by a content blocker";
  const WebKitConsoleMessageSource source = webkit_console_message_get_source(message);
  const WebKitConsoleMessageLevel level = webkit_console_message_get_level(message);
  const char* text = webkit_console_message_get_text(message);
  PageState& state = State(page);
  if (source == WEBKIT_CONSOLE_MESSAGE_SOURCE_NETWORK &&
      level == WEBKIT_CONSOLE_MESSAGE_LEVEL_ERROR && text && text == kResourceFailed) {
    if (!state.blocked.empty()) state.blocked.pop_back();
    return;
  }
  if (source != WEBKIT_CONSOLE_MESSAGE_SOURCE_OTHER || level != WEBKIT_CONSOLE_MESSAGE_LEVEL_INFO) {
    return;
  }
  auto url = BlockedUrlOf(text);
  if (!url) return;
  if (state.blocked.empty()) {
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, &SendBlocked, g_object_ref(page), &g_object_unref);
  }
  state.blocked.push_back(std::move(*url));
}

// The page's messages as the engine's own console has them: the page's console calls, script
// errors, and what the engine logs itself (resources that failed, blocked content, security
// errors). The console gives them only in a session that keeps website data (see the layer's
// context).
void ConsoleMessageSent(WebKitWebPage* page, WebKitConsoleMessage* message, gpointer) {
  const WebKitConsoleMessageLevel level = webkit_console_message_get_level(message);
  Safely([&] { NoteBlocked(page, message); });
  if (!console_kept && level != WEBKIT_CONSOLE_MESSAGE_LEVEL_ERROR) return;
  const gint64 time = g_get_real_time();
  Safely([&] {
    if (!console_kept && !MaySendConsoleError(page)) return;
    const glong cut = console_kept ? kLoggedText : kConsoleText;
    browser::ConsoleReport report;
    report.script_error =
        level == WEBKIT_CONSOLE_MESSAGE_LEVEL_ERROR &&
        webkit_console_message_get_source(message) == WEBKIT_CONSOLE_MESSAGE_SOURCE_JAVASCRIPT;
    report.message = browser::CutText(webkit_console_message_get_text(message), cut);
    report.source = browser::CutText(webkit_console_message_get_source_id(message), cut);
    report.line = webkit_console_message_get_line(message);
    report.level = LevelOf(level);
    report.time = time;
    const char* uri = webkit_web_page_get_uri(page);
    report.page = uri ? uri : "";
    if (console_kept) report.frame = FrameOf(page, report.source, report.page);
    Send(page, codec::Encode(report));
  });
}

void PageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "document-loaded", G_CALLBACK(&DocumentLoaded), nullptr);
  if (reports_kept || console_kept) {
    g_signal_connect(page, "console-message-sent", G_CALLBACK(&ConsoleMessageSent), nullptr);
  }
  Send(page, codec::Encode(browser::PageMadeReport{}));
}

}  // namespace

// `data`: whether the layer keeps load reports and whether it keeps console logs (two
// booleans).
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* data) {
  auto* value = const_cast<GVariant*>(data);
  if (value && g_variant_is_of_type(value, G_VARIANT_TYPE("(bb)"))) {
    gboolean reports = TRUE;
    gboolean console = TRUE;
    g_variant_get(value, "(bb)", &reports, &console);
    reports_kept = reports;
    console_kept = console;
  }
  g_signal_connect(extension, "page-created", G_CALLBACK(&PageCreated), nullptr);
}
