/*
 * Reads and writes cookie lists in two formats, a JSON array and the tab-separated cookies.txt.
 * Read loads a file, settles the format and hands the text to Parse; Save goes through Write.
 * Inside the parsers a bad entry is thrown as a std::string that holds just the reason, and the
 * parser's loop catches it and throws an Error with the file and the entry or line number added.
 * One bad entry thus fails the whole file, and no partial list is returned. Both parsers pass
 * their cookies through Problem.
 */
#include "browser/CookieFile.h"

#include "browser/Error.h"
#include "browser/GlibOwners.h"

#include <json-glib/json-glib.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace browser::cookie_file {
namespace {

// It begins with "#", so it has to be tested before the test for comment lines.
constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

// The file's text as an error line may show it: valid UTF-8, with line breaks and other controls
// escaped as C does, so that the line stays one line.
std::string Shown(std::string_view text) {
  // The bytes from 0x80 to 0xff are g_strescape's exceptions; without them it would turn every
  // Chinese character of a message into octal escapes. The list is built once.
  static const std::string kept = [] {
    std::string bytes;
    for (int c = 0x80; c <= 0xff; ++c) bytes += static_cast<char>(c);
    return bytes;
  }();
  // Made valid first, as the escaping lets high bytes through unchanged. A tab in the text comes
  // out as \t.
  const GText valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  const GText escaped(g_strescape(valid.get(), kept.c_str()));
  return escaped.get();
}

// What a cookie's name and value may not hold: what would end them in a Cookie header.
std::optional<std::string> TextProblem(const std::string& name, const std::string& value) {
  if (name.empty()) return "名称为空";
  for (const unsigned char c : name) {
    // Stricter than for the value below, which may hold spaces, "=" and ",". The bytes are
    // unsigned, so those of non-ASCII characters are not mistaken for control characters.
    if (c < 0x21 || c == 0x7f || c == ';' || c == '=' || c == ',') {
      return "名称“" + Shown(name) + "”含有不允许的字符";
    }
  }
  for (const unsigned char c : value) {
    if (c < 0x20 || c == 0x7f || c == ';')
      return "cookie “" + Shown(name) + "”的值含有不允许的字符";
  }
  return std::nullopt;
}

std::optional<std::string> DomainProblem(const std::string& domain) {
  // A lone dot is what CookieOfLine makes of an empty domain field whose subdomain flag is TRUE.
  if (domain.empty() || domain == ".") return "域为空";
  // A host name as the engine keeps it (in ASCII), or an address.
  for (const char c : domain) {
    // Colons and brackets are there for IPv6 addresses.
    if (!g_ascii_isalnum(c) && !std::strchr("-._:[]", c)) return "域“" + Shown(domain) + "”无效";
  }
  return std::nullopt;
}

// Gives the first problem found, or none. The UTF-8 check comes first and covers all four texts,
// so the later checks work on valid text.
std::optional<std::string> Problem(const Cookie& cookie) {
  for (const std::string* text : {&cookie.name, &cookie.value, &cookie.domain, &cookie.path}) {
    if (!g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr)) {
      return "含有不是 UTF-8 的文字";
    }
  }
  if (auto problem = TextProblem(cookie.name, cookie.value)) return problem;
  if (auto problem = DomainProblem(cookie.domain)) return problem;
  if (!cookie.path.starts_with('/')) return "路径“" + Shown(cookie.path) + "”不以 / 开头";
  for (const unsigned char c : cookie.path) {
    if (c < 0x20 || c == 0x7f || c == ';')
      return "路径“" + Shown(cookie.path) + "”含有不允许的字符";
  }
  if (cookie.expiry && *cookie.expiry < 0) return "过期时间为负数";
  return std::nullopt;
}

// JSON, WebDriver's shape.

// The entry's member as the value type asks, or none when it is absent or null; throws the
// reason when it is of another type.
const char* StringMember(JsonObject* entry, const char* member, bool required) {
  JsonNode* node = json_object_get_member(entry, member);
  // An absent member gives a null node and is treated like a JSON null.
  if (!node || JSON_NODE_HOLDS_NULL(node)) {
    if (required) throw std::string("缺少 ") + member;
    return nullptr;
  }
  if (!JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_STRING) {
    throw std::string(member) + " 应为字符串";
  }
  // The string still belongs to the node, so callers copy it while the parser is alive.
  return json_node_get_string(node);
}

// Absent and null both give none, which leaves the default to the caller; a string such as "true"
// is refused.
std::optional<bool> BoolMember(JsonObject* entry, const char* member) {
  JsonNode* node = json_object_get_member(entry, member);
  if (!node || JSON_NODE_HOLDS_NULL(node)) return std::nullopt;
  if (!JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_BOOLEAN) {
    throw std::string(member) + " 应为 true 或 false";
  }
  return json_node_get_boolean(node) != FALSE;
}

std::optional<std::int64_t> ExpiryMember(JsonObject* entry) {
  JsonNode* node = json_object_get_member(entry, "expiry");
  if (!node || JSON_NODE_HOLDS_NULL(node)) return std::nullopt;
  const GType type = JSON_NODE_HOLDS_VALUE(node) ? json_node_get_value_type(node) : G_TYPE_NONE;
  if (type == G_TYPE_INT64) return json_node_get_int(node);
  // Some tools write whole seconds as 1.7e9 or with a fraction.
  if (type == G_TYPE_DOUBLE) {
    const double seconds = json_node_get_double(node);
    // The bounds lie just inside the range of a 64-bit integer, as converting a double beyond it
    // is undefined. Infinities, NaN and larger numbers fall through to the throw.
    if (std::isfinite(seconds) && seconds < 9.2e18 && seconds > -9.2e18) {
      // 1700000000.9 becomes 1700000000. Rounding down also makes -0.5 into -1, which Problem then
      // refuses as negative.
      return static_cast<std::int64_t>(std::floor(seconds));
    }
  }
  throw std::string("expiry 应为秒数（整数）");
}

Cookie CookieOfEntry(JsonNode* node) {
  if (!JSON_NODE_HOLDS_OBJECT(node)) throw std::string("应为对象");
  JsonObject* entry = json_node_get_object(node);
  Cookie cookie;
  // With required set, StringMember throws rather than return null, so the assignment always has a
  // string.
  cookie.name = StringMember(entry, "name", true);
  cookie.value = StringMember(entry, "value", true);
  cookie.domain = StringMember(entry, "domain", true);
  // Without a path the cookie keeps the "/" it was made with.
  if (const char* path = StringMember(entry, "path", false)) cookie.path = path;
  cookie.secure = BoolMember(entry, "secure").value_or(false);
  cookie.http_only = BoolMember(entry, "httpOnly").value_or(false);
  cookie.expiry = ExpiryMember(entry);
  // WebDriver's default for a cookie added without it.
  cookie.same_site = SameSite::None;
  if (const char* same_site = StringMember(entry, "sameSite", false)) {
    const std::string_view given = same_site;
    if (given == "Lax") {
      cookie.same_site = SameSite::Lax;
    } else if (given == "Strict") {
      cookie.same_site = SameSite::Strict;
    } else if (given != "None") {
      // Shown gives a std::string, so the whole expression is one too, the type that ParseJson
      // catches.
      throw "sameSite 应为 Lax、Strict 或 None，而不是“" + Shown(given) + "”";
    }
  }
  if (auto problem = Problem(cookie)) throw *problem;
  return cookie;
}

std::vector<Cookie> ParseJson(const std::string& text, const std::string& file) {
  // The parser owns the tree: root, entries and the strings read from them are borrowed and last
  // as long as it does.
  GObjectOwner<JsonParser> parser(json_parser_new_immutable());
  GErrorOwner error;
  if (!json_parser_load_from_data(parser.get(), text.data(), static_cast<gssize>(text.size()),
                                  error.Out())) {
    throw Error(file + "：不是有效的 JSON（" + Shown(error->message) + "）");
  }
  JsonNode* root = json_parser_get_root(parser.get());
  // An empty text leaves no root at all, so this is tested before the node's type.
  if (!root || !JSON_NODE_HOLDS_ARRAY(root)) throw Error(file + "：应为 cookie 对象的数组");
  JsonArray* entries = json_node_get_array(root);
  std::vector<Cookie> cookies;
  const guint count = json_array_get_length(entries);
  for (guint i = 0; i < count; ++i) {
    try {
      cookies.push_back(CookieOfEntry(json_array_get_element(entries, i)));
    } catch (const std::string& reason) {
      // Entries are counted from 1 in messages, while the index begins at 0.
      throw Error(file + "：第 " + std::to_string(i + 1) + " 项：" + reason);
    }
  }
  return cookies;
}

std::string WriteJson(const std::vector<Cookie>& cookies) {
  GObjectOwner<JsonBuilder> builder(json_builder_new_immutable());
  JsonBuilder* b = builder.get();
  json_builder_begin_array(b);
  for (const Cookie& cookie : cookies) {
    json_builder_begin_object(b);
    json_builder_set_member_name(b, "name");
    json_builder_add_string_value(b, cookie.name.c_str());
    json_builder_set_member_name(b, "value");
    json_builder_add_string_value(b, cookie.value.c_str());
    json_builder_set_member_name(b, "domain");
    json_builder_add_string_value(b, cookie.domain.c_str());
    json_builder_set_member_name(b, "path");
    json_builder_add_string_value(b, cookie.path.c_str());
    json_builder_set_member_name(b, "secure");
    json_builder_add_boolean_value(b, cookie.secure);
    json_builder_set_member_name(b, "httpOnly");
    json_builder_add_boolean_value(b, cookie.http_only);
    // A session cookie gets no expiry member, which ExpiryMember reads back as none.
    if (cookie.expiry) {
      json_builder_set_member_name(b, "expiry");
      json_builder_add_int_value(b, *cookie.expiry);
    }
    json_builder_set_member_name(b, "sameSite");
    json_builder_add_string_value(b, SameSiteName(cookie.same_site));
    json_builder_end_object(b);
  }
  json_builder_end_array(b);
  JsonNode* root = json_builder_get_root(b);
  GObjectOwner<JsonGenerator> generator(json_generator_new());
  json_generator_set_root(generator.get(), root);
  json_generator_set_pretty(generator.get(), TRUE);
  json_node_unref(root);
  const GText text(json_generator_to_data(generator.get(), nullptr));
  return std::string(text.get()) + "\n";
}

// cookies.txt: domain, subdomains, path, secure, expiry, name, value, separated by tabs; an
// HttpOnly cookie's line begins with "#HttpOnly_", other lines with "#" are comments.

std::vector<std::string_view> Fields(std::string_view line) {
  // Empty fields are kept: "a", two tabs and "b" give three fields, the middle one empty. That
  // keeps positions fixed and lets a cookie with an empty value still count seven. The views point
  // into the caller's text.
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    // A count of npos takes the rest of the line.
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// The match is exact: "true" in lower case is refused.
bool Flag(std::string_view field, const char* name) {
  if (field == "TRUE") return true;
  if (field == "FALSE") return false;
  throw std::string(name) + "应为 TRUE 或 FALSE，而不是“" + Shown(field) + "”";
}

Cookie CookieOfLine(std::string_view line, bool http_only) {
  const auto fields = Fields(line);
  // A tab inside a value would make an eighth field, so such a line is refused here.
  if (fields.size() != 7) {
    throw "应有 7 个以制表符分隔的字段，而不是 " + std::to_string(fields.size()) + " 个";
  }
  Cookie cookie;
  cookie.http_only = http_only;
  const bool subdomains = Flag(fields[1], "第 2 个字段（子域）");
  cookie.domain = std::string(fields[0]);
  // Cookie marks a domain cookie by its leading dot, so the flag decides and the dot is made to
  // agree: "example.com" with TRUE becomes ".example.com", and ".example.com" with FALSE becomes
  // "example.com".
  if (subdomains && !cookie.domain.starts_with('.')) cookie.domain.insert(0, ".");
  if (!subdomains && cookie.domain.starts_with('.')) cookie.domain.erase(0, 1);
  cookie.path = std::string(fields[2]);
  cookie.secure = Flag(fields[3], "第 4 个字段（secure）");
  std::int64_t expiry = 0;
  const auto [end, failure] =
      std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), expiry);
  // The number must fill the whole field. from_chars stops at the first character that does not
  // fit, so "12x" leaves end short, while an empty field or an overflow sets failure.
  if (failure != std::errc() || end != fields[4].data() + fields[4].size() || expiry < 0) {
    throw "过期时间“" + Shown(fields[4]) + "”应为秒数（0 为会话 cookie）";
  }
  // Zero stands for a session cookie, so expiry stays unset.
  if (expiry > 0) cookie.expiry = expiry;
  cookie.name = std::string(fields[5]);
  cookie.value = std::string(fields[6]);
  // The format predates SameSite: a cookie from it is sent as it always was.
  cookie.same_site = SameSite::None;
  if (auto problem = Problem(cookie)) throw *problem;
  return cookie;
}

// Goes through the text line by line. A last line without a line break counts as well, and an
// empty text gives an empty list.
std::vector<Cookie> ParseNetscape(const std::string& text, const std::string& file) {
  std::vector<Cookie> cookies;
  std::size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    // Counted before comments and blank lines are skipped, so the number in a message is the
    // line's place in the file.
    ++number;
    // In a file with CRLF line ends the carriage return would otherwise end up in the value, where
    // TextProblem refuses it.
    if (line.ends_with('\r')) line.remove_suffix(1);
    bool http_only = false;
    // The prefix is cut off and remembered as a flag, so CookieOfLine sees an ordinary line; other
    // "#" lines and blank ones are skipped.
    if (line.starts_with(kHttpOnlyPrefix)) {
      line.remove_prefix(kHttpOnlyPrefix.size());
      http_only = true;
    } else if (line.starts_with('#') || line.find_first_not_of(" \t") == std::string_view::npos) {
      continue;
    }
    try {
      cookies.push_back(CookieOfLine(line, http_only));
    } catch (const std::string& reason) {
      throw Error(file + "：第 " + std::to_string(number) + " 行：" + reason);
    }
  }
  return cookies;
}

std::string WriteNetscape(const std::vector<Cookie>& cookies) {
  // Begins with "#", so ParseNetscape skips it as a comment.
  std::string text = "# Netscape HTTP Cookie File\n";
  for (const Cookie& cookie : cookies) {
    // The flag is derived from the leading dot, which also stays in the domain field, so the two
    // agree. A session cookie is written with expiry 0, as CookieOfLine expects. SameSite has no
    // field and is lost.
    const bool subdomains = cookie.domain.starts_with('.');
    text += (cookie.http_only ? std::string(kHttpOnlyPrefix) : "") + cookie.domain + "\t" +
            (subdomains ? "TRUE" : "FALSE") + "\t" + cookie.path + "\t" +
            (cookie.secure ? "TRUE" : "FALSE") + "\t" + std::to_string(cookie.expiry.value_or(0)) +
            "\t" + cookie.name + "\t" + cookie.value + "\n";
  }
  return text;
}

bool EndsWith(const std::string& path, const char* extension) {
  // Lowered first, so that "COOKIES.TXT" counts as .txt too.
  GText lower(g_ascii_strdown(path.c_str(), -1));
  return std::string_view(lower.get()).ends_with(extension);
}

}  // namespace

Format FormatOf(const std::string& path) {
  // Every other name means JSON, which settles what Save writes; Read looks at the contents for
  // unknown extensions.
  return EndsWith(path, ".txt") ? Format::Netscape : Format::Json;
}

std::vector<Cookie> Parse(const std::string& text, Format format, const std::string& file) {
  return format == Format::Json ? ParseJson(text, file) : ParseNetscape(text, file);
}

std::string Write(const std::vector<Cookie>& cookies, Format format) {
  return format == Format::Json ? WriteJson(cookies) : WriteNetscape(cookies);
}

std::vector<Cookie> Read(const std::string& path) {
  gchar* contents = nullptr;
  gsize length = 0;
  GErrorOwner error;
  if (!g_file_get_contents(path.c_str(), &contents, &length, error.Out())) {
    throw Error(Shown(path) + "：无法读取（" + Shown(error->message) + "）");
  }
  // Takes over the buffer from GLib, so that it is freed on every way out, also when Parse throws.
  const GText owned(contents);
  const std::string text(contents, length);
  Format format = FormatOf(path);
  // With neither extension the first character that is not white space decides: "[" means JSON,
  // anything else cookies.txt. A blank file is therefore read as cookies.txt and gives no cookies
  // instead of a JSON error.
  if (!EndsWith(path, ".json") && !EndsWith(path, ".txt")) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    format = first != std::string::npos && text[first] == '[' ? Format::Json : Format::Netscape;
  }
  // The path is passed on already escaped, as the parsers put it into their messages unchanged.
  return Parse(text, format, Shown(path));
}

void Save(const std::string& path, const std::vector<Cookie>& cookies) {
  const std::string text = Write(cookies, FormatOf(path));
  GErrorOwner error;
  // g_file_set_contents writes a temporary file and renames it over the target, so a write that
  // fails partway leaves the earlier file as it was.
  if (!g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                           error.Out())) {
    throw Error(Shown(path) + "：无法写入（" + Shown(error->message) + "）");
  }
}

}  // namespace browser::cookie_file
