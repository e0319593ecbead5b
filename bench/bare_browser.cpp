// The bare reference program: one view on about:blank, or on the address it is given. Says the
// program's blank-page line on its standard output when the first load has finished, then
// idles until it is ended.
#include "BareView.h"
#include "debug/DebugLines.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

namespace {

void LoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer said) {
  if (event != WEBKIT_LOAD_FINISHED || *static_cast<bool*>(said)) return;
  *static_cast<bool*>(said) = true;
  std::printf("%s\n", debug_lines::kBlankPageLoaded);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  bool said = false;
  // KESHIE_BARE_SIZE=WIDTHxHEIGHT: the window's size, 800x600 unless it says otherwise.
  int width = 800;
  int height = 600;
  if (const char* size = std::getenv("KESHIE_BARE_SIZE"))
    std::sscanf(size, "%dx%d", &width, &height);
  WebKitWebView* view = bench::MakeBareView(width, height);
  g_signal_connect(view, "load-changed", G_CALLBACK(LoadChanged), &said);
  webkit_web_view_load_uri(view, argc > 1 ? argv[1] : "about:blank");
  gtk_main();
  return 0;
}
