// The patterns of blocked requests as the rule list of the engine's content blockers. A pattern
// is matched against a request's whole URL; `*` stands for any run of characters (none
// included), and nothing else in it is special. The match ignores the case of ASCII letters, as
// the engine's rules do by default: its URLs give schemes and hosts in lower case, whatever the
// pattern says.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace browser {

// The anchored regular expression of the engine's url-filter for one pattern: every character
// that the engine's regex subset treats as special escaped, each run of `*` as `.*`, and every
// byte outside ASCII (which the engine's rules refuse) percent-encoded, as it stands in the
// engine's URLs of a path or a query.
std::string UrlFilterOf(std::string_view pattern);

// The engine's content-blocker rule list (JSON) that blocks every request one of `patterns`
// matches; the patterns must not be empty, as the engine compiles no empty list.
std::string BlockRulesJson(const std::vector<std::string>& patterns);

// The reason a blocked resource's failure is given in the page report, and the error of its
// entry in the network log.
inline constexpr const char* kBlockedReason = "已拦截";
inline constexpr const char* kBlockedLogError = "blocked";

}  // namespace browser
