/*
 * Turns page reports into named GVariant messages and back, and reads the error script's
 * JavaScript objects. Each Encode pairs a message name with a tuple built from that kind's form;
 * Decode picks the kind by name, checks the tuple against the same form and only then unpacks it.
 * Script errors take a separate path, property by property, because a JavaScript object has no
 * fixed form to check. Nothing here keeps state, and input that does not fit gives an empty
 * optional.
 */
#include "browser/webkit/PageReportCodec.h"

#include "browser/GlibOwners.h"
#include "browser/webkit/GObjectRef.h"

#include <jsc/jsc.h>

#include <memory>
#include <string>

namespace browser::webkit::codec {
namespace {

// Document reports: the document's id, its URL, title, whether it is an HTML document,
// whether it has a body, its frame count, and its body markup or nothing.
constexpr const char* kParsed = "keshie.parsed";
constexpr const char* kLoad = "keshie.load";
// Used both to build the tuple and to check it. The format string in Decode repeats it with &
// before each s, so a change to one needs the same change to the other and to the order of the
// arguments. The final ms is a string that may be absent.
constexpr const char* kDocumentForm = "(sssbbxms)";
// A frame's load: the id of the top-level document, its frame count.
constexpr const char* kFrameLoad = "keshie.frame-load";
constexpr const char* kFrameForm = "(sx)";
// A page made: nothing more.
constexpr const char* kPageMade = "keshie.page";
// An empty tuple, which is not the same as no parameters: Decode refuses a page message whose
// parameters are null.
constexpr const char* kPageForm = "()";
// A console message: whether it is a script error, its text, source and line, its level, time,
// page and frame, if any.
constexpr const char* kConsole = "keshie.console";
constexpr const char* kConsoleForm = "(bssxyxsms)";
// A request blocked: its address.
constexpr const char* kBlocked = "keshie.blocked";
constexpr const char* kBlockedForm = "(s)";
// The error script's one kind of message.
constexpr const char* kScriptError = "error";

// The check must come before g_variant_get, which requires a value that matches its format string.
// Null parameters fail it too.
bool IsOfForm(GVariant* parameters, const char* form) {
  return parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE(form));
}

// The engine hands over a new reference to the property's value, hence Adopt.
GObjectRef<JSCValue> Property(JSCValue* object, const char* name) {
  return GObjectRef<JSCValue>::Adopt(jsc_value_object_get_property(object, name));
}

// JavaScript gives undefined for a missing property, as a value and not as a null pointer, so all
// three cases count as unset.
bool IsSet(const GObjectRef<JSCValue>& value) {
  return value && !jsc_value_is_undefined(value.get()) && !jsc_value_is_null(value.get());
}

// An unset property reads as an empty string. Other values are converted as JavaScript would, so
// the number 5 reads as "5".
std::string Text(JSCValue* object, const char* name) {
  const auto value = Property(object, name);
  if (!IsSet(value)) return {};
  const GText text(jsc_value_to_string(value.get()));
  return text ? text.get() : "";
}

// There is no conversion from other types: the string "12" gives nothing. A fraction is cut off,
// so 12.7 gives 12.
std::optional<std::int64_t> Number(JSCValue* object, const char* name) {
  const auto value = Property(object, name);
  if (!IsSet(value) || !jsc_value_is_number(value.get())) return std::nullopt;
  return static_cast<std::int64_t>(jsc_value_to_double(value.get()));
}

// Only a real boolean true counts; 1 or "true" reads as false.
bool Flag(JSCValue* object, const char* name) {
  const auto value = Property(object, name);
  return IsSet(value) && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get());
}

}  // namespace

// g_variant_new takes variable arguments, so each must have exactly the type its format letter
// expects; the casts to gint64 and gboolean see to that. It copies the strings, so the message
// does not depend on the report. A null pointer for the body becomes an absent value, while an
// empty body is sent as an empty string.
Wire Encode(const DocumentReport& report) {
  return {report.stage == DocumentReport::Stage::Parsed ? kParsed : kLoad,
          g_variant_new(kDocumentForm, report.doc.c_str(), report.url.c_str(), report.title.c_str(),
                        static_cast<gboolean>(report.is_html),
                        static_cast<gboolean>(report.has_body), static_cast<gint64>(report.frames),
                        report.body ? report.body->c_str() : nullptr)};
}

Wire Encode(const FrameLoadReport& report) {
  return {kFrameLoad,
          g_variant_new(kFrameForm, report.doc.c_str(), static_cast<gint64>(report.top_frames))};
}

Wire Encode(const PageMadeReport&) {
  return {kPageMade, g_variant_new(kPageForm)};
}

// The level travels as a single byte, y in the form, and its number is the enumerator's value.
// Changing the order of ConsoleLevel therefore changes what the message means to the side that
// decodes it.
Wire Encode(const ConsoleReport& report) {
  return {
      kConsole,
      g_variant_new(kConsoleForm, static_cast<gboolean>(report.script_error),
                    report.message.c_str(), report.source.c_str(), static_cast<gint64>(report.line),
                    static_cast<guchar>(report.level), static_cast<gint64>(report.time),
                    report.page.c_str(), report.frame ? report.frame->c_str() : nullptr)};
}

Wire Encode(const BlockedReport& report) {
  return {kBlocked, g_variant_new(kBlockedForm, report.url.c_str())};
}

std::optional<PageReport> Decode(std::string_view name, GVariant* parameters) {
  if (name == kParsed || name == kLoad) {
    if (!IsOfForm(parameters, kDocumentForm)) return std::nullopt;
    const char* doc = nullptr;
    const char* url = nullptr;
    const char* title = nullptr;
    gboolean is_html = FALSE;
    gboolean has_body = FALSE;
    gint64 frames = 0;
    const char* body = nullptr;
    // With &s the pointers lead into the variant's own data. They must not be freed and hold only
    // as long as `parameters` does, so the strings are copied into the report before it is
    // returned.
    g_variant_get(parameters, "(&s&s&sbbxm&s)", &doc, &url, &title, &is_html, &has_body, &frames,
                  &body);
    DocumentReport report;
    report.stage = name == kParsed ? DocumentReport::Stage::Parsed : DocumentReport::Stage::Loaded;
    report.doc = doc;
    report.url = url;
    report.title = title;
    report.is_html = is_html;
    report.has_body = has_body;
    report.frames = frames;
    // An absent body comes out as null and is not assigned, which keeps it distinct from a body
    // that is empty.
    if (body) report.body = body;
    return report;
  }
  if (name == kFrameLoad) {
    if (!IsOfForm(parameters, kFrameForm)) return std::nullopt;
    const char* doc = nullptr;
    gint64 frames = 0;
    g_variant_get(parameters, "(&sx)", &doc, &frames);
    return FrameLoadReport{doc, frames};
  }
  if (name == kConsole) {
    if (!IsOfForm(parameters, kConsoleForm)) return std::nullopt;
    gboolean script_error = FALSE;
    const char* message = nullptr;
    const char* source = nullptr;
    gint64 line = 0;
    guchar level = 0;
    gint64 time = 0;
    const char* page = nullptr;
    const char* frame = nullptr;
    g_variant_get(parameters, "(b&s&sxyx&sm&s)", &script_error, &message, &source, &line, &level,
                  &time, &page, &frame);
    // The form admits any byte from 0 to 255, so the range is checked before the cast. A level
    // above Debug refuses the whole message.
    if (level > static_cast<guchar>(ConsoleLevel::Debug)) return std::nullopt;
    ConsoleReport report{static_cast<bool>(script_error),
                         message,
                         source,
                         line,
                         static_cast<ConsoleLevel>(level),
                         time,
                         page,
                         frame ? std::optional<std::string>(frame) : std::nullopt};
    return report;
  }
  if (name == kPageMade) {
    if (!IsOfForm(parameters, kPageForm)) return std::nullopt;
    return PageMadeReport{};
  }
  if (name == kBlocked) {
    if (!IsOfForm(parameters, kBlockedForm)) return std::nullopt;
    const char* url = nullptr;
    g_variant_get(parameters, "(&s)", &url);
    return BlockedReport{url};
  }
  return std::nullopt;
}

std::optional<ScriptErrorReport> DecodeScriptError(_JSCValue* message) {
  // Property lookups need an object, so a null pointer, a string or a number is turned away first.
  if (!message || !jsc_value_is_object(message)) return std::nullopt;
  // A message without a kind reads as an empty string here and is refused like one of another
  // kind.
  if (Text(message, "kind") != kScriptError) return std::nullopt;
  ScriptErrorReport report;
  report.top = Flag(message, "top");
  report.message = Text(message, "message");
  report.source = Text(message, "source");
  // A line that is missing or not a number becomes 0, and the rest of the report is still
  // returned.
  report.line = Number(message, "line").value_or(0);
  return report;
}

}  // namespace browser::webkit::codec
