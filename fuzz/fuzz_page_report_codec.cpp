// The decoder of the web process's report messages against arbitrary messages: a name chosen by
// the first byte, parameters read from the other bytes in the form of one of the codec's kinds or
// of any type at all ("v"), as the engine hands a message from another process over, and in
// normal form.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "FuzzCheck.h"
#include "browser/webkit/PageReportCodec.h"

namespace {

struct Unref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using Variant = std::unique_ptr<GVariant, Unref>;

struct Kind {
  const char* name;
  const char* form;
};
constexpr Kind kKinds[] = {
    {"keshie.parsed", "(sssbbxms)"},   {"keshie.load", "(sssbbxms)"},
    {"keshie.frame-load", "(sx)"},     {"keshie.page", "()"},
    {"keshie.console", "(bssxyxsms)"}, {"keshie.other", "(s)"},
};

bool Valid(const std::string& text) {
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

// What a report says, as text, for comparing the decoded with the decoded again.
std::string Said(const browser::PageReport& report) {
  using namespace browser;
  if (const auto* document = std::get_if<DocumentReport>(&report)) {
    FUZZ_CHECK(Valid(document->doc) && Valid(document->url) && Valid(document->title));
    return std::string(document->stage == DocumentReport::Stage::Parsed ? "parsed" : "load") +
           '\0' + document->doc + '\0' + document->url + '\0' + document->title + '\0' +
           (document->is_html ? "html" : "") + '\0' + (document->has_body ? "body" : "") + '\0' +
           std::to_string(document->frames) + '\0' + (document->body ? "+" + *document->body : "");
  }
  if (const auto* frame = std::get_if<FrameLoadReport>(&report)) {
    return "frame" + std::string(1, '\0') + frame->doc + '\0' + std::to_string(frame->top_frames);
  }
  if (const auto* console = std::get_if<ConsoleReport>(&report)) {
    return "console" + std::string(1, '\0') + (console->script_error ? "script" : "") + '\0' +
           console->message + '\0' + console->source + '\0' + std::to_string(console->line) + '\0' +
           std::to_string(static_cast<int>(console->level)) + '\0' + std::to_string(console->time) +
           '\0' + console->page + '\0' + (console->frame ? "+" + *console->frame : "");
  }
  FUZZ_CHECK(std::holds_alternative<PageMadeReport>(report));
  return "page";
}

browser::webkit::codec::Wire Encoded(const browser::PageReport& report) {
  return std::visit(
      [](const auto& kind) -> browser::webkit::codec::Wire {
        if constexpr (std::is_same_v<std::decay_t<decltype(kind)>, browser::ScriptErrorReport>) {
          FUZZ_CHECK(false);
          return {};
        } else {
          return browser::webkit::codec::Encode(kind);
        }
      },
      report);
}

void Check(const char* name, GVariant* parameters) {
  const auto report = browser::webkit::codec::Decode(name, parameters);
  if (!report) return;
  // What was decoded goes out and comes back the same.
  const auto wire = Encoded(*report);
  const Variant sent(g_variant_ref_sink(wire.parameters));
  FUZZ_CHECK(std::string(wire.name) == name);
  const auto again = browser::webkit::codec::Decode(wire.name, sent.get());
  FUZZ_CHECK(again && Said(*again) == Said(*report));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Kind& kind = kKinds[data[0] % std::size(kKinds)];
  // Half the inputs carry a value of any type for the kind's name.
  const bool any = data[0] & 0x80;
  const auto bytes = std::make_unique<std::uint8_t[]>(size);  // aligned as GVariant wants
  std::copy(data + 1, data + size, bytes.get());
  const Variant read(g_variant_ref_sink(g_variant_new_from_data(
      G_VARIANT_TYPE(any ? "v" : kind.form), bytes.get(), size - 1, FALSE, nullptr, nullptr)));
  const Variant parameters(any ? g_variant_get_variant(read.get()) : g_variant_ref(read.get()));
  Check(kind.name, parameters.get());
  const Variant normal(g_variant_get_normal_form(parameters.get()));
  Check(kind.name, normal.get());
  return 0;
}
