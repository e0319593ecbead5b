// What a download's suggested file name becomes before the user is offered it: a plain name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace browser {

// The name that stands when nothing of the suggestion is left.
inline constexpr const char* kFallbackDownloadName = "下载";
// The longest name most file systems take, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The suggested name as a plain file name, so that a page cannot steer where a file lands:
// only what follows its last '/' or '\' is kept; invalid UTF-8 becomes U+FFFD; control
// characters (C0, DEL, C1) and the bidirectional controls that can disguise an extension are
// dropped; blanks around it and leading dots go; a name longer than kMaxFileNameBytes is cut,
// keeping a short extension. Never empty: kFallbackDownloadName when nothing is left.
std::string CleanSuggestedName(std::string_view suggested);

}  // namespace browser
