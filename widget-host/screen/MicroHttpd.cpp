/*
 * Binds the libmicrohttpd functions at run time and hands out one table of pointers to them. The
 * first call of loadMicroHttpd runs load, which opens the library and fills the table through one
 * resolve per symbol. The outcome, table or error text, stays in a static, so later calls repeat
 * it without trying again.
 */
#include "widget-host/screen/MicroHttpd.h"

#include <dlfcn.h>

#include <optional>

namespace platform {
namespace {

struct Loaded {
  std::optional<MicroHttpd> library;
  std::string error;
};

// Function is deduced from the table's field, so the cast takes the type the header declares;
// nothing checks that the name string belongs to that field.
template <typename Function>
bool resolve(void* handle, const char* name, Function& function, std::string& error) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  if (function == nullptr) error = std::string("libmicrohttpd has no ") + name;
  return function != nullptr;
}

Loaded load() {
  Loaded loaded;
  // The soname of the library whose header this is compiled against (from the build).
  void* handle = dlopen(MELODRIFT_MICROHTTPD_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror clears its message when read, so it is called once and kept.
    const char* why = dlerror();
    loaded.error = "cannot load the HTTP library: " + std::string(why != nullptr ? why : "");
    return loaded;
  }
  MicroHttpd library{};
  std::string& error = loaded.error;
  // The chain stops at the first missing symbol, so the error names that one, and a partly filled
  // table is never handed out.
  const bool all =
      resolve(handle, "MHD_start_daemon", library.startDaemon, error) &&
      resolve(handle, "MHD_stop_daemon", library.stopDaemon, error) &&
      resolve(handle, "MHD_run", library.run, error) &&
      resolve(handle, "MHD_get_timeout", library.getTimeout, error) &&
      resolve(handle, "MHD_get_daemon_info", library.getDaemonInfo, error) &&
      resolve(handle, "MHD_get_connection_info", library.getConnectionInfo, error) &&
      resolve(handle, "MHD_get_connection_values", library.getConnectionValues, error) &&
      resolve(handle, "MHD_lookup_connection_value", library.lookupConnectionValue, error) &&
      resolve(handle, "MHD_suspend_connection", library.suspendConnection, error) &&
      resolve(handle, "MHD_resume_connection", library.resumeConnection, error) &&
      resolve(handle, "MHD_create_response_from_buffer", library.createResponseFromBuffer, error) &&
      resolve(handle, "MHD_create_response_from_callback", library.createResponseFromCallback,
              error) &&
      resolve(handle, "MHD_add_response_header", library.addResponseHeader, error) &&
      resolve(handle, "MHD_queue_response", library.queueResponse, error) &&
      resolve(handle, "MHD_destroy_response", library.destroyResponse, error);
  // The handle stays open for the process: servers may start and stop more than once.
  if (all) loaded.library = library;
  return loaded;
}

}  // namespace

const MicroHttpd* loadMicroHttpd(std::string* error) {
  // The static is initialised once even when threads arrive together, and the returned pointer
  // refers into it, so callers must not free it.
  static const Loaded loaded = load();
  if (!loaded.library && error != nullptr) *error = loaded.error;
  return loaded.library ? &*loaded.library : nullptr;
}

}  // namespace platform
