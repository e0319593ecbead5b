#include "browser/HarFile.h"

#include "browser/Error.h"
#include "browser/GlibOwners.h"

#include <glib.h>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace browser {
namespace {

// A small JSON writer: the file's shape is fixed, so the writer only needs to get strings and
// numbers right.
class Json {
 public:
  void String(std::string_view text) {
    // Headers and addresses come as the server sent them, which need not be UTF-8.
    const GText valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    out_ += '"';
    for (const char* c = valid.get(); *c; ++c) {
      const auto byte = static_cast<unsigned char>(*c);
      switch (byte) {
        case '"':
          out_ += "\\\"";
          break;
        case '\\':
          out_ += "\\\\";
          break;
        case '\n':
          out_ += "\\n";
          break;
        case '\r':
          out_ += "\\r";
          break;
        case '\t':
          out_ += "\\t";
          break;
        default:
          if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out_ += escaped;
          } else {
            out_ += *c;
          }
      }
    }
    out_ += '"';
  }
  void Number(double value) {
    if (!std::isfinite(value)) value = -1;
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    // Trailing zeros say nothing.
    std::string written = text;
    written.erase(written.find_last_not_of('0') + 1);
    if (written.back() == '.') written.pop_back();
    if (written == "-0") written = "0";
    out_ += written;
  }
  void Integer(std::int64_t value) { out_ += std::to_string(value); }
  void Key(std::string_view key) {
    Comma();
    String(key);
    out_ += ':';
    fresh_ = true;
  }
  void Open(char bracket) {
    Comma();
    out_ += bracket;
    fresh_ = true;
  }
  void Close(char bracket) {
    out_ += bracket;
    fresh_ = false;
  }
  std::string Take() { return std::move(out_); }

  template <typename Value>
  void Field(std::string_view key, const Value& value) {
    Key(key);
    if constexpr (std::is_same_v<Value, double>) {
      Number(value);
    } else if constexpr (std::is_integral_v<Value>) {
      Integer(static_cast<std::int64_t>(value));
    } else {
      String(value);
    }
    fresh_ = false;
  }

 private:
  void Comma() {
    if (!fresh_) out_ += ',';
    fresh_ = false;
  }

  std::string out_;
  bool fresh_ = true;
};

std::string DateTime(NetworkLog::WallClock::time_point when) {
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                static_cast<int>(millis % 1000));
  return text;
}

void Headers(Json& json, const NetworkHeaders& headers) {
  json.Open('[');
  for (const NetworkHeader& header : headers) {
    json.Open('{');
    json.Field("name", header.name);
    json.Field("value", header.value);
    json.Close('}');
  }
  json.Close(']');
}

std::string Unescaped(const std::string& part) {
  const GText text(g_uri_unescape_string(part.c_str(), nullptr));
  return text ? text.get() : part;
}

void QueryString(Json& json, const std::string& url) {
  json.Open('[');
  const auto question = url.find('?');
  if (question != std::string::npos) {
    const auto end = url.find('#', question);
    const std::string query =
        url.substr(question + 1, end == std::string::npos ? end : end - question - 1);
    std::size_t at = 0;
    while (at <= query.size() && !query.empty()) {
      auto next = query.find('&', at);
      if (next == std::string::npos) next = query.size();
      const std::string pair = query.substr(at, next - at);
      if (!pair.empty()) {
        const auto equals = pair.find('=');
        json.Open('{');
        json.Field("name", Unescaped(pair.substr(0, equals)));
        json.Field("value", equals == std::string::npos ? "" : Unescaped(pair.substr(equals + 1)));
        json.Close('}');
      }
      at = next + 1;
    }
  }
  json.Close(']');
}

// Kept as text where it is text the file can hold as it is; base64 otherwise.
bool IsText(const std::string& mime_type, const std::string& data) {
  const bool text_type = mime_type.starts_with("text/") || mime_type.ends_with("json") ||
                         mime_type.ends_with("javascript") || mime_type.ends_with("xml") ||
                         mime_type.empty();
  return text_type && g_utf8_validate(data.data(), static_cast<gssize>(data.size()), nullptr) &&
         data.find('\0') == std::string::npos;
}

std::string Base64(const std::string& data) {
  const GText text(g_base64_encode(reinterpret_cast<const guchar*>(data.data()), data.size()));
  return text.get();
}

void Content(Json& json, const NetworkEntry& entry, const HarBody* body, std::size_t& room,
             std::string& comment) {
  json.Key("content");
  json.Open('{');
  std::int64_t size = entry.content_size;
  if (body && body->data && size < 0) size = static_cast<std::int64_t>(body->data->size());
  json.Field("size", size);
  json.Field("mimeType", entry.response.mime_type);
  if (body) {
    if (!body->data) {
      if (!body->missing.empty()) comment = "响应内容未保存：" + body->missing;
    } else if (body->data->size() > room) {
      comment = "响应内容未保存：文件中的响应内容已达 10 MB（此项 " +
                std::to_string(body->data->size()) + " 字节）";
    } else {
      room -= body->data->size();
      if (IsText(entry.response.mime_type, *body->data)) {
        json.Field("text", *body->data);
      } else {
        json.Field("text", Base64(*body->data));
        json.Field("encoding", "base64");
      }
    }
  }
  json.Close('}');
}

void Timings(Json& json, const NetworkPhases& phases) {
  json.Key("timings");
  json.Open('{');
  json.Field("blocked", phases.blocked);
  json.Field("dns", phases.dns);
  json.Field("connect", phases.connect);
  json.Field("ssl", phases.ssl);
  json.Field("send", phases.send);
  json.Field("wait", phases.wait);
  json.Field("receive", phases.receive);
  json.Close('}');
}

void Entry(Json& json, const NetworkEntry& entry, const HarBody* body, std::size_t& room) {
  json.Open('{');
  json.Field("pageref", "page_1");
  json.Field("startedDateTime", DateTime(entry.started));
  json.Field("time", entry.time);

  json.Key("request");
  json.Open('{');
  json.Field("method", entry.method);
  json.Field("url", entry.url);
  json.Field("httpVersion", entry.http_version);
  json.Key("cookies");
  json.Open('[');
  json.Close(']');
  json.Key("headers");
  Headers(json, entry.request_headers);
  json.Key("queryString");
  QueryString(json, entry.url);
  json.Field("headersSize", -1);
  // A request of these methods has no body; the engine does not tell the size of another's.
  const bool bodiless = entry.method == "GET" || entry.method == "HEAD";
  json.Field("bodySize", bodiless ? 0 : -1);
  json.Close('}');

  std::string comment;
  json.Key("response");
  json.Open('{');
  json.Field("status", entry.response.status);
  json.Field("statusText", entry.response.reason);
  json.Field("httpVersion", entry.http_version);
  json.Key("cookies");
  json.Open('[');
  json.Close(']');
  json.Key("headers");
  Headers(json, entry.response.headers);
  Content(json, entry, body, room, comment);
  json.Field("redirectURL", entry.redirect_url);
  json.Field("headersSize", -1);
  json.Field("bodySize", entry.body_size);
  json.Field("_transferSize", entry.transfer_size);
  if (entry.error) json.Field("_error", *entry.error);
  json.Close('}');

  json.Key("cache");
  json.Open('{');
  json.Close('}');
  Timings(json, entry.phases);
  if (entry.error) comment = "请求失败：" + *entry.error + (comment.empty() ? "" : "；" + comment);
  if (!entry.ended) comment = "记录时请求尚未结束";
  if (!comment.empty()) json.Field("comment", comment);
  json.Close('}');
}

std::string HostOf(const std::string& url) {
  const char* host = nullptr;
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri) host = g_uri_get_host(uri);
  std::string name = host && *host ? host : "page";
  if (uri) g_uri_unref(uri);
  // The host as a plain file name: an IPv6 address's colons and brackets go.
  for (char& c : name) {
    if (c == ':' || c == '/' || c == '[' || c == ']') c = '_';
  }
  return name;
}

// Writes all of `text` to `fd` and closes it; a file that could not be written whole goes.
void WriteAll(int fd, const std::filesystem::path& path, const std::string& text) {
  std::size_t written = 0;
  std::string reason;
  while (written < text.size()) {
    const ssize_t step = ::write(fd, text.data() + written, text.size() - written);
    if (step < 0 && errno == EINTR) continue;
    if (step < 0) {
      reason = std::strerror(errno);
      break;
    }
    written += static_cast<std::size_t>(step);
  }
  if (::close(fd) != 0 && reason.empty()) reason = std::strerror(errno);
  if (reason.empty()) return;
  ::unlink(path.c_str());
  throw Error(path.string() + "：" + reason);
}

}  // namespace

std::string HarText(const NetworkLog& log, const HarMaker& maker,
                    const std::vector<HarBody>* bodies) {
  Json json;
  json.Open('{');
  json.Key("log");
  json.Open('{');
  json.Field("version", "1.2");
  json.Key("creator");
  json.Open('{');
  json.Field("name", maker.creator);
  json.Field("version", maker.creator_version);
  json.Close('}');
  json.Key("browser");
  json.Open('{');
  json.Field("name", maker.browser);
  json.Field("version", maker.browser_version);
  if (!maker.engine.empty()) json.Field("comment", maker.engine);
  json.Close('}');

  const NetworkPage& page = log.Page();
  json.Key("pages");
  json.Open('[');
  json.Open('{');
  json.Field("startedDateTime", DateTime(page.started));
  json.Field("id", "page_1");
  json.Field("title", page.title.empty() ? page.url : page.title);
  json.Key("pageTimings");
  json.Open('{');
  json.Field("onContentLoad", page.on_content_load);
  json.Field("onLoad", page.on_load);
  json.Close('}');
  json.Close('}');
  json.Close(']');

  json.Key("entries");
  json.Open('[');
  std::size_t room = kHarBodyBytes;
  const auto& entries = log.Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const HarBody* body = bodies && i < bodies->size() ? &(*bodies)[i] : nullptr;
    Entry(json, entries[i], body, room);
  }
  json.Close(']');
  if (log.LeftOut() > 0) {
    json.Field("comment", "另有 " + std::to_string(log.LeftOut()) + " 个请求未记录：每页最多记录 " +
                              std::to_string(NetworkLog::kEntriesKept) + " 个，记录的是最先的");
  }
  json.Close('}');
  json.Close('}');
  std::string text = json.Take();
  text += '\n';
  return text;
}

std::string HarFileName(const std::string& url, NetworkLog::WallClock::time_point when) {
  const std::time_t seconds = NetworkLog::WallClock::to_time_t(when);
  std::tm parts{};
  localtime_r(&seconds, &parts);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
  return HostOf(url) + "-" + stamp + ".har";
}

void WriteHarFile(const std::filesystem::path& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw Error(path.string() + "：" + std::strerror(errno));
  WriteAll(fd, path, text);
}

std::filesystem::path WriteNewHarFile(const std::filesystem::path& folder, const std::string& name,
                                      const std::string& text) {
  const std::string stem = name.ends_with(".har") ? name.substr(0, name.size() - 4) : name;
  // The folder is made when the first file goes into it, as a tester who names a new one expects.
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (made) throw Error(folder.string() + "：" + made.message());
  for (int number = 1;; ++number) {
    const std::filesystem::path path =
        folder / (number == 1 ? name : stem + "-" + std::to_string(number) + ".har");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) throw Error(path.string() + "：" + std::strerror(errno));
    WriteAll(fd, path, text);
    return path;
  }
}

}  // namespace browser
