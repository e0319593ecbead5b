// Cookie files as testers carry them between tools: JSON in WebDriver's cookie shape (an array
// of objects: name, value, domain, path, secure, httpOnly, expiry, sameSite) and the Netscape
// cookies.txt that curl and wget read. Read whole or not at all: a bad file is refused with the
// line (cookies.txt, from 1) or the entry (JSON, from 1) that is wrong.
#pragma once

#include "browser/Cookie.h"

#include <string>
#include <vector>

namespace browser::cookie_file {

enum class Format { Json, Netscape };

// By the name's extension: ".txt" is cookies.txt, anything else JSON.
Format FormatOf(const std::string& path);

// `file` names the file in the error: "FILE：第 N 行：reason" or "FILE：第 N 项：reason".
// Throws Error.
std::vector<Cookie> Parse(const std::string& text, Format format, const std::string& file);
std::string Write(const std::vector<Cookie>& cookies, Format format);

// The file at `path`, in the format its name gives; ".json" and ".txt" aside, a text that
// begins with "[" is JSON. Throws Error naming the file.
std::vector<Cookie> Read(const std::string& path);
// Writes the cookies at `path` in the format its name gives. Throws Error naming the file.
void Save(const std::string& path, const std::vector<Cookie>& cookies);

}  // namespace browser::cookie_file
