// Real pages that nobody here wrote: a documentation set that a Debian package ships, served
// as it lies on disk, without delay, as loops whose pages move on by themselves.
#pragma once

#include "Pages.h"
#include "support/TestServer.h"

#include <string>
#include <vector>

namespace bench {

// The Sphinx manual of cmake-doc (scripts, style sheets and pictures on every page).
constexpr const char* kDocumentationSet = "/usr/share/doc/cmake-doc/html";

// Serves the documentation set twice: under /docs/ with every file, and under /docs-missing/
// with its two shared scripts (jQuery and Underscore) answered 404, as on a machine where
// their packages are missing, so that every page has failed requests and script errors. The
// loops "sphinx" (every script) and "sphinx-404" each go round the set's first `pages` pages
// (KESHIE_BENCH_REAL_PAGES, 30 by default): the runner adds to each page's markup a script
// that sends a beacon from the page's load event and goes to the next page. Appends the two
// loops, each timing every page once a start, each start at an address of its own (Loop's
// fresh_address), so that no program's cache from an earlier start serves the pages, and
// notes each page's request. Throws when the set is not installed.
void ServeRealPages(test::TestServer& server, std::vector<Loop>& loops);

}  // namespace bench
