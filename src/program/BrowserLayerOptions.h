// What this program gives the browser layer: where the layer's files are, as built or as
// installed.
#pragma once

#include "browser/webkit/WebKitBrowserFactory.h"

#include <string>

// The options for a factory whose GoHome goes to `home_page`: the web-process extension's
// folder is the build tree's for a program run from there, else the one installed beside the
// program's bin/; the error script is the one embedded in the program. Throws when the script
// is missing.
browser::WebKitBrowserFactory::Options BrowserLayerOptions(std::string home_page);
