#include "browser/SuggestedName.h"

#include "browser/GlibOwners.h"

#include <glib.h>

#include <memory>
#include <string>

namespace browser {
namespace {

bool IsDropped(gunichar c) {
  if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return true;
  // Marks, embeddings, overrides and isolates of bidirectional text: "gpj.exe" shown as
  // "exe.jpg" is the usual trick.
  return c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

bool IsBlank(gunichar c) {
  return g_unichar_isspace(c) || c == 0x3000;
}

// The UTF-8 text cut to at most `bytes`, at a character's boundary.
std::string CutTo(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  const char* start = text.c_str();
  const char* end = start;
  while (*end) {
    const char* next = g_utf8_next_char(end);
    if (static_cast<std::size_t>(next - start) > bytes) break;
    end = next;
  }
  return std::string(start, end);
}

}  // namespace

std::string CleanSuggestedName(std::string_view suggested) {
  // NULs are control characters too; the UTF-8 check would count them as invalid.
  std::string bytes(suggested);
  std::erase(bytes, '\0');
  const GText valid(g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size())));
  const std::string text = valid.get();

  // The last part of a path, either kind of separator.
  std::string name;
  const std::size_t separator = text.find_last_of("/\\");
  const std::string last = separator == std::string::npos ? text : text.substr(separator + 1);
  for (const char* p = last.c_str(); *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (!IsDropped(c)) name.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
  }

  // Blanks around it and leading dots, in any mix: " . .bashrc" is "bashrc".
  std::size_t begin = 0;
  while (begin < name.size()) {
    const char* p = name.c_str() + begin;
    const gunichar c = g_utf8_get_char(p);
    if (c != '.' && !IsBlank(c)) break;
    begin = static_cast<std::size_t>(g_utf8_next_char(p) - name.c_str());
  }
  name.erase(0, begin);
  while (!name.empty()) {
    const char* last_char = g_utf8_find_prev_char(name.c_str(), name.c_str() + name.size());
    if (!IsBlank(g_utf8_get_char(last_char))) break;
    name.resize(static_cast<std::size_t>(last_char - name.c_str()));
  }

  if (name.size() > kMaxFileNameBytes) {
    // Keep an extension of a few characters, so that the file still opens with its program.
    const std::size_t dot = name.rfind('.');
    const bool keep_extension = dot != std::string::npos && dot > 0 && name.size() - dot <= 16;
    const std::string extension = keep_extension ? name.substr(dot) : std::string();
    const std::string stem = keep_extension ? name.substr(0, dot) : name;
    name = CutTo(stem, kMaxFileNameBytes - extension.size()) + extension;
    // The cut may leave blanks at the end of the stem.
    return CleanSuggestedName(name);
  }
  return name.empty() ? std::string(kFallbackDownloadName) : name;
}

}  // namespace browser
