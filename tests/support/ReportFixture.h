// The page report that the tests of its wording and of its tooltips share.
#pragma once

#include "browser/LoadReport.h"

namespace test {

// A page that loaded with errors: an answer, resources asked for of which two failed, a
// script error and two console errors, one of them with markup in its text (which is shown
// as it is).
browser::LoadReport ReportWithErrors();

}  // namespace test
