/*
 * Registers the embedded files through a function-local static, whose initialiser runs once,
 * before ResourcePath hands out its first path.
 */
#include "resources/Resources.h"

#include <gio/gio.h>

extern "C" void keshie_register_resource(void);

namespace keshie {

void RegisterResources() {
  static const bool registered = [] {
    keshie_register_resource();
    return true;
  }();
  (void)registered;
}

std::string ResourcePath(std::string_view name) {
  RegisterResources();
  return std::string(kResourcePrefix).append(name);
}

}  // namespace keshie
