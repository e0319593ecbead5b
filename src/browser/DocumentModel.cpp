/*
 * Compares late-bound member names and unpacks the variant values those members return, throwing
 * Error when a value holds the wrong kind.
 */
#include "browser/DocumentModel.h"

#include "browser/AsciiText.h"

#include <string>

namespace browser {

UnknownMember::UnknownMember(std::string_view member)
    : Error("对象不支持此属性或方法：" + std::string(member)), member_(member) {}

bool SameMemberName(std::string_view a, std::string_view b) {
  return ascii::EqualIgnoringCase(a, b);
}

std::int32_t ToInt32(const Value& value) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) {
    // Values beyond 32 bits wrap rather than throw: 4294967297 becomes 1.
    return static_cast<std::int32_t>(*number);
  }
  throw Error("类型不匹配：需要数值");
}

DispatchPtr ToDispatch(const Value& value) {
  // Callers must expect null, which a stored null pointer also yields.
  if (std::holds_alternative<std::monostate>(value)) return nullptr;
  if (const auto* object = std::get_if<DispatchPtr>(&value)) return *object;
  throw Error("类型不匹配：需要对象");
}

}  // namespace browser
