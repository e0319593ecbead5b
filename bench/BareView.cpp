#include "BareView.h"

#include <gtk/gtk.h>

#include <cstdlib>

namespace bench {
namespace {

// What the engine's own settings do to memory, for the soak: the engine's defaults unless
// KESHIE_BARE_CACHE_MODEL (0 document viewer, 1 web browser, 2 document browser) or
// KESHIE_BARE_MEMORY_LIMIT (MB, checked every second) say otherwise.
WebKitWebContext* BareContext() {
  WebKitWebContext* context = webkit_web_context_get_default();
  if (const char* limit = std::getenv("KESHIE_BARE_MEMORY_LIMIT")) {
    WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(pressure,
                                                     static_cast<guint>(std::atoi(limit)));
    webkit_memory_pressure_settings_set_poll_interval(pressure, 1.0);
    context = WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", pressure, nullptr));
    webkit_memory_pressure_settings_free(pressure);
  }
  if (const char* model = std::getenv("KESHIE_BARE_CACHE_MODEL")) {
    webkit_web_context_set_cache_model(context, static_cast<WebKitCacheModel>(std::atoi(model)));
  }
  return context;
}

}  // namespace

WebKitWebView* MakeBareView(int width, int height) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  GtkWidget* view = webkit_web_view_new_with_context(BareContext());
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  webkit_settings_set_enable_page_cache(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  webkit_settings_set_default_charset(settings, "utf-8");
  // KESHIE_BARE_NO_COMPOSITING=1: pages drawn without the GL compositor.
  if (std::getenv("KESHIE_BARE_NO_COMPOSITING")) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  return WEBKIT_WEB_VIEW(view);
}

}  // namespace bench
