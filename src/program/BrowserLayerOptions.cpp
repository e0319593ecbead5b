/*
 * Gathers the browser layer's options from the caller's home page, an embedded script and a folder
 * worked out from the running program's path. A missing script throws, while an unreadable program
 * path falls back to the build tree.
 */
#include "program/BrowserLayerOptions.h"

#include "browser/GlibOwners.h"
#include "resources/Resources.h"
#include "settings/BuildSettings.h"

#include <gio/gio.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

std::string ErrorScript() {
  const std::string path = keshie::ResourcePath("script-errors.js");
  browser::GErrorOwner error;
  GBytes* bytes = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, error.Out());
  if (!bytes) {
    throw browser::Error("页面脚本缺失：" + std::string(error ? error->message : ""));
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  // Copies the data by its size before the reference that keeps it alive is dropped.
  std::string script(data, size);
  g_bytes_unref(bytes);
  return script;
}

std::filesystem::path ExtensionFolder() {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  const fs::path build = fs::path(KESHIE_BUILD_DIR).lexically_normal();
  if (!error) {
    const auto [end, unused] =
        std::mismatch(build.begin(), build.end(), program.begin(), program.end());
    // Whole path components are compared: for a build folder /src/build, /src/build/bin/x is
    // inside and /src/build2/x is not.
    if (end == build.end()) return build / "web-extensions";
    // Two levels up from the program: /usr/bin/x gives /usr/lib/keshie/web-extensions.
    return (program.parent_path().parent_path() / "lib/keshie/web-extensions").lexically_normal();
  }
  return build / "web-extensions";
}

}  // namespace

browser::WebKitBrowserFactory::Options BrowserLayerOptions(std::string home_page) {
  browser::WebKitBrowserFactory::Options options{.home_page = std::move(home_page),
                                                 .extension_folder = ExtensionFolder(),
                                                 .error_script = ErrorScript()};
  options.program_version = KESHIE_VERSION;
  return options;
}
