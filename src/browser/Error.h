// Every failure that the browser control reports, and the one a late-bound call gives for a
// member that an object does not have.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace browser {

// Every failure that the control reports.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A late-bound call asked for a member that the object does not have.
class UnknownMember : public Error {
 public:
  explicit UnknownMember(std::string_view member);
  const std::string& Member() const { return member_; }

 private:
  std::string member_;
};

}  // namespace browser
