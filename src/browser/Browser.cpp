#include "browser/Browser.h"

#include "browser/Guard.h"

#include <algorithm>
#include <cctype>

namespace browser {

UnknownMember::UnknownMember(std::string_view member)
    : Error("对象不支持此属性或方法：" + std::string(member)), member_(member) {}

bool SameMemberName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

std::int32_t ToInt32(const Value& value) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) {
    return static_cast<std::int32_t>(*number);
  }
  throw Error("类型不匹配：需要数值");
}

DispatchPtr ToDispatch(const Value& value) {
  if (std::holds_alternative<std::monostate>(value)) return nullptr;
  if (const auto* object = std::get_if<DispatchPtr>(&value)) return *object;
  throw Error("类型不匹配：需要对象");
}

bool Browser::RaiseBeforeNavigate2(const std::string& url) {
  bool cancel = false;
  Guarded([&] { BeforeNavigate2.emit(url, cancel); });
  return cancel;
}

void Browser::RaiseNewWindow2(DispatchPtr& ppDisp, bool& cancel) {
  Guarded([&] { NewWindow2.emit(ppDisp, cancel); });
}

void Browser::RaiseDocumentComplete(const DispatchPtr& pDisp) {
  Guarded([&] { DocumentComplete.emit(pDisp); });
}

void Browser::RaiseDownloadBegin() {
  Guarded([&] { DownloadBegin.emit(); });
}

void Browser::RaiseDownloadComplete() {
  Guarded([&] { DownloadComplete.emit(); });
}

void Browser::RaiseStatusTextChange(const std::string& text) {
  Guarded([&] { StatusTextChange.emit(text); });
}

void Browser::RaiseCommandStateChange(std::int32_t command, bool enable) {
  Guarded([&] { CommandStateChange.emit(command, enable); });
}

void Browser::RaiseProcessTerminated(PageEnd reason) {
  Guarded([&] { ProcessTerminated.emit(reason); });
}

void Browser::RaiseUnresponsive() {
  Guarded([&] { Unresponsive.emit(); });
}

}  // namespace browser
