#include "browser/Browser.h"

#include "browser/AsciiText.h"
#include "browser/Guard.h"

#include <utility>

namespace browser {

UnknownMember::UnknownMember(std::string_view member)
    : Error("对象不支持此属性或方法：" + std::string(member)), member_(member) {}

bool SameMemberName(std::string_view a, std::string_view b) {
  return ascii::EqualIgnoringCase(a, b);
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

namespace {

// Emits through a copy of the signal, which shares its handler list: a handler that destroys
// the control then leaves the list to the copy, which disconnects it cleanly afterwards
// (sigc++ does not free the handlers' connection records of a signal destroyed during its own
// emission).
template <typename Signal, typename... Args>
void Emit(const Signal& signal, Args&&... args) {
  Signal shared = signal;
  shared.emit(std::forward<Args>(args)...);
}

}  // namespace

bool Browser::RaiseBeforeNavigate2(const std::string& url) {
  bool cancel = false;
  Guarded([&] { Emit(BeforeNavigate2, url, cancel); });
  return cancel;
}

void Browser::RaiseNewWindow2(DispatchPtr& ppDisp, bool& cancel) {
  Guarded([&] { Emit(NewWindow2, ppDisp, cancel); });
}

void Browser::RaiseDocumentComplete(const DispatchPtr& pDisp) {
  Guarded([&] { Emit(DocumentComplete, pDisp); });
}

void Browser::RaiseDownloadBegin() {
  Guarded([&] { Emit(DownloadBegin); });
}

void Browser::RaiseDownloadComplete() {
  Guarded([&] { Emit(DownloadComplete); });
}

void Browser::RaiseStatusTextChange(const std::string& text) {
  Guarded([&] { Emit(StatusTextChange, text); });
}

void Browser::RaiseCommandStateChange(std::int32_t command, bool enable) {
  Guarded([&] { Emit(CommandStateChange, command, enable); });
}

void Browser::RaiseProcessTerminated(PageEnd reason) {
  Guarded([&] { Emit(ProcessTerminated, reason); });
}

void Browser::RaiseReportChanged() {
  Guarded([&] { Emit(ReportChanged); });
}

void Browser::RaiseUnresponsive() {
  Guarded([&] { Emit(Unresponsive); });
}

void Browser::RaisePagePictureAsked() {
  Guarded([&] { Emit(PagePictureAsked); });
}

}  // namespace browser
