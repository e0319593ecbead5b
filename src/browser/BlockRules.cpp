/*
 * Turns patterns of URLs to block into the JSON rule list of the engine's content blockers. Each
 * pattern is first percent-encoded, then escaped and anchored as a regular expression, and becomes
 * the trigger of one rule whose action is to block. The functions share no state, and the rules
 * keep the order of the patterns.
 */
#include "browser/BlockRules.h"

#include "browser/GlibOwners.h"

#include <json-glib/json-glib.h>

#include <array>
#include <cstdio>

namespace browser {
namespace {

// `*` is left out on purpose: UrlFilterOf handles it before it looks a character up here.
constexpr std::string_view kSpecial = "\\.+?^$()[]{}|";

// The pattern as the engine's URLs would spell it: bytes outside ASCII percent-encoded.
std::string Encoded(std::string_view pattern) {
  std::string encoded;
  for (const char c : pattern) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      encoded += c;
      continue;
    }
    // Room for the percent sign, two hex digits and the closing NUL; the unsigned byte keeps %02X
    // at two digits.
    std::array<char, 4> hex{};
    std::snprintf(hex.data(), hex.size(), "%%%02X", byte);
    encoded += hex.data();
  }
  return encoded;
}

}  // namespace

std::string UrlFilterOf(std::string_view pattern) {
  std::string filter = "^";
  bool after_star = false;
  for (const char c : Encoded(pattern)) {
    if (c == '*') {
      if (!after_star) filter += ".*";
      after_star = true;
      continue;
    }
    after_star = false;
    if (kSpecial.find(c) != std::string_view::npos) filter += '\\';
    filter += c;
  }
  return filter + "$";
}

std::string BlockRulesJson(const std::vector<std::string>& patterns) {
  const GObjectOwner<JsonBuilder> builder(json_builder_new());
  JsonBuilder* b = builder.get();
  json_builder_begin_array(b);
  for (const std::string& pattern : patterns) {
    json_builder_begin_object(b);
    json_builder_set_member_name(b, "trigger");
    json_builder_begin_object(b);
    json_builder_set_member_name(b, "url-filter");
    json_builder_add_string_value(b, UrlFilterOf(pattern).c_str());
    json_builder_end_object(b);
    json_builder_set_member_name(b, "action");
    json_builder_begin_object(b);
    json_builder_set_member_name(b, "type");
    json_builder_add_string_value(b, "block");
    json_builder_end_object(b);
    json_builder_end_object(b);
  }
  json_builder_end_array(b);
  JsonNode* root = json_builder_get_root(b);
  const GObjectOwner<JsonGenerator> generator(json_generator_new());
  json_generator_set_root(generator.get(), root);
  // The root came with a reference of the caller's own; the generator keeps its own hold on the
  // tree.
  json_node_unref(root);
  const GText text(json_generator_to_data(generator.get(), nullptr));
  return text.get();
}

}  // namespace browser
