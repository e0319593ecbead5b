// What a call threw, for checks of the exact error: the type that was thrown and its message.
#pragma once

#include <exception>
#include <optional>
#include <ostream>
#include <string>
#include <typeinfo>

namespace test {

struct Thrown {
  std::string type;  // as the source spells it: "browser::Error"
  std::string message;
  bool operator==(const Thrown&) const = default;
};

void PrintTo(const Thrown& thrown, std::ostream* out);

// The readable name of a type.
std::string TypeName(const std::type_info& type);

// What the call threw; none when it returned. What is not a std::exception goes on up.
template <typename Call>
std::optional<Thrown> ThrownBy(Call&& call) {
  try {
    call();
  } catch (const std::exception& error) {
    return Thrown{TypeName(typeid(error)), error.what()};
  }
  return std::nullopt;
}

}  // namespace test
