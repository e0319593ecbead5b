// The reference the program is measured against: one WebKit view in a window with the same
// engine settings as the program's browser layer, and nothing else.
#pragma once

#include <webkit2/webkit2.h>

namespace bench {

// A toplevel window holding one view; both live until the process ends.
WebKitWebView* MakeBareView(int width, int height);

}  // namespace bench
