// What the files of WebKitBrowser share and nothing outside the class needs.
#pragma once

#include "browser/webkit/ViewParts.h"
#include "browser/webkit/WebKitBrowser.h"
