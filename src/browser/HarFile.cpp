#include "browser/HarFile.h"

#include "browser/Error.h"
#include "browser/GlibOwners.h"
#include "browser/IsoTime.h"

#include <glib.h>
#include <json-glib/json-glib.h>

#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

namespace browser {
namespace {

struct StrvFree {
  void operator()(gchar** strv) const { g_strfreev(strv); }
};

// The file's members, added in order to json-glib's builder.
class Json {
 public:
  Json() : builder_(json_builder_new()) {}

  void Open(const char* key = nullptr) {
    if (key) json_builder_set_member_name(get(), key);
    json_builder_begin_object(get());
  }
  void Close() { json_builder_end_object(get()); }
  void OpenList(const char* key = nullptr) {
    if (key) json_builder_set_member_name(get(), key);
    json_builder_begin_array(get());
  }
  void CloseList() { json_builder_end_array(get()); }

  void Field(const char* key, const std::string& text) {
    json_builder_set_member_name(get(), key);
    // Headers and addresses come as the server sent them, which need not be UTF-8.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
      json_builder_add_string_value(get(), text.c_str());
    } else {
      const GText valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
      json_builder_add_string_value(get(), valid.get());
    }
  }
  void Field(const char* key, const char* text) { Field(key, std::string(text)); }
  void Field(const char* key, std::int64_t value) {
    json_builder_set_member_name(get(), key);
    json_builder_add_int_value(get(), value);
  }
  void Field(const char* key, int value) { Field(key, static_cast<std::int64_t>(value)); }
  // Milliseconds to the microsecond; a whole number is written as one ("80", not "80.0").
  void Field(const char* key, double value) {
    if (!std::isfinite(value)) value = -1;
    const double rounded = std::round(value * 1000) / 1000;
    if (rounded == std::trunc(rounded) && std::fabs(rounded) < 1e15) {
      Field(key, static_cast<std::int64_t>(rounded));
      return;
    }
    json_builder_set_member_name(get(), key);
    json_builder_add_double_value(get(), rounded);
  }

  std::string Text() {
    const GObjectOwner<JsonGenerator> generator(json_generator_new());
    JsonNode* root = json_builder_get_root(get());
    json_generator_set_root(generator.get(), root);
    json_node_unref(root);
    gsize length = 0;
    const GText text(json_generator_to_data(generator.get(), &length));
    return std::string(text.get(), length);
  }

 private:
  JsonBuilder* get() const { return builder_.get(); }

  GObjectOwner<JsonBuilder> builder_;
};

// ISO 8601 in UTC to the millisecond, as HAR files give their times.
std::string IsoTime(NetworkLog::WallClock::time_point when) {
  return IsoTimeUtc(
      std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count());
}

void Headers(Json& json, const char* key, const NetworkHeaders& headers) {
  json.OpenList(key);
  for (const NetworkHeader& header : headers) {
    json.Open();
    json.Field("name", header.name);
    json.Field("value", header.value);
    json.Close();
  }
  json.CloseList();
}

// A part that GUri would not take as text: its escapes undone where they can be, so that the
// bytes of another encoding show; as written where they cannot.
std::string Unescaped(const std::string& part) {
  const GText text(g_uri_unescape_string(part.c_str(), nullptr));
  return text ? text.get() : part;
}

// Each parameter of the address's query, decoded by GUri. Its iterator stops for good at a
// parameter it cannot take (an empty one, one without '=', one that is not text once decoded),
// so it is given one parameter at a time: a bare name ("?debug") with an empty value, and one
// it refuses is undone as far as it can be.
void QueryString(Json& json, const std::string& url) {
  json.OpenList("queryString");
  GUri* parsed =
      g_uri_parse(url.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED), nullptr);
  const std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(parsed, &g_uri_unref);
  const char* query = parsed ? g_uri_get_query(parsed) : nullptr;
  const std::unique_ptr<gchar*, StrvFree> pieces(g_strsplit(query ? query : "", "&", -1));
  for (gchar** piece = pieces.get(); *piece; ++piece) {
    if (!**piece) continue;
    std::string pair = *piece;
    if (pair.find('=') == std::string::npos) pair += '=';
    GUriParamsIter params;
    g_uri_params_iter_init(&params, pair.c_str(), -1, "&", G_URI_PARAMS_PARSE_RELAXED);
    gchar* name = nullptr;
    gchar* value = nullptr;
    json.Open();
    if (g_uri_params_iter_next(&params, &name, &value, nullptr)) {
      const GText name_text(name);
      const GText value_text(value);
      json.Field("name", name_text.get());
      json.Field("value", value_text.get());
    } else {
      const auto equals = pair.find('=');
      json.Field("name", Unescaped(pair.substr(0, equals)));
      json.Field("value", Unescaped(pair.substr(equals + 1)));
    }
    json.Close();
  }
  json.CloseList();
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
  json.Open("content");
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
  json.Close();
}

void Timings(Json& json, const NetworkPhases& phases) {
  json.Open("timings");
  json.Field("blocked", phases.blocked);
  json.Field("dns", phases.dns);
  json.Field("connect", phases.connect);
  json.Field("ssl", phases.ssl);
  json.Field("send", phases.send);
  json.Field("wait", phases.wait);
  json.Field("receive", phases.receive);
  json.Close();
}

void Entry(Json& json, const NetworkEntry& entry, const HarBody* body, std::size_t& room) {
  json.Open();
  json.Field("pageref", "page_1");
  json.Field("startedDateTime", IsoTime(entry.started));
  json.Field("time", entry.time);

  json.Open("request");
  json.Field("method", entry.method);
  json.Field("url", entry.url);
  json.Field("httpVersion", entry.http_version);
  json.OpenList("cookies");
  json.CloseList();
  Headers(json, "headers", entry.request_headers);
  QueryString(json, entry.url);
  json.Field("headersSize", -1);
  // A request of these methods has no body; the engine does not tell the size of another's.
  const bool bodiless = entry.method == "GET" || entry.method == "HEAD";
  json.Field("bodySize", bodiless ? 0 : -1);
  json.Close();

  std::string comment;
  json.Open("response");
  json.Field("status", entry.response.status);
  json.Field("statusText", entry.response.reason);
  json.Field("httpVersion", entry.http_version);
  json.OpenList("cookies");
  json.CloseList();
  Headers(json, "headers", entry.response.headers);
  Content(json, entry, body, room, comment);
  json.Field("redirectURL", entry.redirect_url);
  json.Field("headersSize", -1);
  json.Field("bodySize", entry.body_size);
  json.Field("_transferSize", entry.transfer_size);
  if (entry.error) json.Field("_error", *entry.error);
  json.Close();

  json.Open("cache");
  json.Close();
  Timings(json, entry.phases);
  if (entry.error) comment = "请求失败：" + *entry.error + (comment.empty() ? "" : "；" + comment);
  if (!entry.ended) comment = "记录时请求尚未结束";
  if (!comment.empty()) json.Field("comment", comment);
  json.Close();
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

// Files any user may read, as the program's other files.
void SetContents(const std::filesystem::path& path, const std::string& text,
                 GFileSetContentsFlags flags) {
  GErrorOwner error;
  if (!g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()), flags,
                                0644, error.Out())) {
    throw Error(error->message);
  }
}

bool Taken(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::symlink_status(path, ignored).type() !=
         std::filesystem::file_type::not_found;
}

}  // namespace

std::string HarText(const NetworkLog& log, const HarMaker& maker,
                    const std::vector<HarBody>* bodies) {
  Json json;
  json.Open();
  json.Open("log");
  json.Field("version", "1.2");
  json.Open("creator");
  json.Field("name", maker.creator);
  json.Field("version", maker.creator_version);
  json.Close();
  json.Open("browser");
  json.Field("name", maker.browser);
  json.Field("version", maker.browser_version);
  if (!maker.engine.empty()) json.Field("comment", maker.engine);
  json.Close();

  const NetworkPage& page = log.Page();
  json.OpenList("pages");
  json.Open();
  json.Field("startedDateTime", IsoTime(page.started));
  json.Field("id", "page_1");
  json.Field("title", page.title.empty() ? page.url : page.title);
  json.Open("pageTimings");
  json.Field("onContentLoad", page.on_content_load);
  json.Field("onLoad", page.on_load);
  json.Close();
  json.Close();
  json.CloseList();

  json.OpenList("entries");
  std::size_t room = kHarBodyBytes;
  const auto& entries = log.Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const HarBody* body = bodies && i < bodies->size() ? &(*bodies)[i] : nullptr;
    Entry(json, entries[i], body, room);
  }
  json.CloseList();
  if (log.LeftOut() > 0) {
    json.Field("comment", "另有 " + std::to_string(log.LeftOut()) + " 个请求未记录：每页最多记录 " +
                              std::to_string(NetworkLog::kEntriesKept) + " 个，记录的是最先的");
  }
  json.Close();
  json.Close();
  std::string text = json.Text();
  text += '\n';
  return text;
}

std::string HarFileName(const std::string& url, NetworkLog::WallClock::time_point when) {
  const GDateTimeOwner local(
      g_date_time_new_from_unix_local(NetworkLog::WallClock::to_time_t(when)));
  const GText stamp(g_date_time_format(local.get(), "%Y%m%d-%H%M%S"));
  return HostOf(url) + "-" + stamp.get() + ".har";
}

void WriteHarFile(const std::filesystem::path& path, const std::string& text) {
  SetContents(path, text, G_FILE_SET_CONTENTS_CONSISTENT);
}

std::filesystem::path WriteNewHarFile(const std::filesystem::path& folder, const std::string& name,
                                      const std::string& text) {
  const std::string stem = name.ends_with(".har") ? name.substr(0, name.size() - 4) : name;
  // The folder is made when the first file goes into it, as a tester who names a new one expects.
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (made) throw Error(folder.string() + "：" + made.message());
  // Written whole under a name of its own first, then linked in under the first free name: a
  // log's name never holds a part of a log, and a name taken already, by this run or by another
  // writing into the same folder, is never written over.
  // The part's name is this write's alone, whichever thread or process writes the same name.
  static std::atomic<unsigned> writes = 0;
  const auto part = folder / ("." + stem + "-" + std::to_string(::getpid()) + "-" +
                              std::to_string(++writes) + ".part");
  SetContents(part, text, G_FILE_SET_CONTENTS_NONE);
  for (int number = 1;; ++number) {
    const std::filesystem::path path =
        folder / (number == 1 ? name : stem + "-" + std::to_string(number) + ".har");
    int failure = ::link(part.c_str(), path.c_str()) == 0 ? 0 : errno;
    if (failure == EEXIST) continue;
    // A file system without hard links: the name is looked at, then the file takes it.
    if (failure == EPERM) {
      if (Taken(path)) continue;
      failure = ::rename(part.c_str(), path.c_str()) == 0 ? 0 : errno;
    }
    ::unlink(part.c_str());
    if (failure) throw Error(path.string() + "：" + std::strerror(failure));
    return path;
  }
}

}  // namespace browser
