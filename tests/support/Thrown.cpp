/*
 * Turns a thrown error's type and message into text a failed check can print.
 */
#include "support/Thrown.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace test {

void PrintTo(const Thrown& thrown, std::ostream* out) {
  *out << thrown.type << "(\"" << thrown.message << "\")";
}

std::string TypeName(const std::type_info& type) {
  int status = 0;
  // The demangler allocates its result with malloc, so free must release it.
  const std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace test
