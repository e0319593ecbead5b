#include "browser/webkit/WebKitBrowserInternal.h"

#include "browser/Guard.h"

namespace browser::webkit {

namespace {

using MenuAction = void (WebKitBrowser::*)();

struct MenuCall {
  std::shared_ptr<WeakBrowser> link;
  MenuAction action;
};

// Appends an item whose choice calls `action` on the queue's turn. The item may be chosen after
// the browser has gone: it finds the browser through the link.
void AppendItem(WebKitContextMenu* menu, const std::shared_ptr<WeakBrowser>& link, const char* name,
                const char* label, MenuAction action) {
  GSimpleAction* item_action = g_simple_action_new(name, nullptr);
  g_signal_connect_data(
      item_action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
        const auto* call = static_cast<MenuCall*>(data);
        WebKitBrowser* asked = call->link->browser;
        if (!asked) return;
        asked->PostMenuChoice(call->action);
      }),
      new MenuCall{link, action},
      [](gpointer data, GClosure*) { delete static_cast<MenuCall*>(data); }, GConnectFlags{});
  webkit_context_menu_append(
      menu, webkit_context_menu_item_new_from_gaction(G_ACTION(item_action), label, nullptr));
  g_object_unref(item_action);
}

}  // namespace

void WebKitBrowser::PostMenuChoice(void (WebKitBrowser::*action)()) {
  queue_.Post([this, action] { (this->*action)(); });
}

// The program's items follow the engine's own, after a separator; an unattended view has no menu
// of the program's.
gboolean WebKitBrowser::ViewContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent* event,
                                        WebKitHitTestResult*, gpointer self) {
  auto* browser = static_cast<WebKitBrowser*>(self);
  if (!browser->attended_) return FALSE;
  Guarded([&] {
    webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
    AppendItem(menu, browser->link_, "save-page-picture", "保存整页截图...",
               &WebKitBrowser::RaisePagePictureAsked);
    // A menu opened from the keyboard has no point, and no element under it.
    gdouble x = 0;
    gdouble y = 0;
    if (event && gdk_event_get_coords(event, &x, &y)) {
      browser->instruments_.MenuOpenedAt(x, y);
      AppendItem(menu, browser->link_, "save-element-picture", "保存元素截图...",
                 &WebKitBrowser::RaiseElementPictureAsked);
    }
    AppendItem(menu, browser->link_, "emulate-device", "模拟设备",
               &WebKitBrowser::RaiseDeviceBarAsked);
    AppendItem(menu, browser->link_, "cookies-and-storage", "Cookie 与存储",
               &WebKitBrowser::RaiseCookiesAsked);
    if (browser->layer_->console_logs) {
      AppendItem(menu, browser->link_, "save-console-log", "保存控制台日志...",
                 &WebKitBrowser::RaiseConsoleLogAsked);
    }
    if (browser->layer_->network_logs) {
      AppendItem(menu, browser->link_, "save-network-log", "保存网络日志(HAR)...",
                 &WebKitBrowser::RaiseNetworkLogAskedWithoutBodies);
      AppendItem(menu, browser->link_, "save-network-log-bodies", "保存网络日志(含响应内容)...",
                 &WebKitBrowser::RaiseNetworkLogAskedWithBodies);
    }
  });
  return FALSE;
}

}  // namespace browser::webkit
