#pragma once

#include <microhttpd.h>

#include <string>

namespace platform {

// The calls the home screen's server makes into libmicrohttpd, resolved when a server first
// starts: the commands that serve nothing (render, gallery, tree, ...) then never map the library
// nor GnuTLS and the seven libraries under it.
struct MicroHttpd {
  decltype(&MHD_start_daemon) startDaemon;
  decltype(&MHD_stop_daemon) stopDaemon;
  decltype(&MHD_run) run;
  decltype(&MHD_get_timeout) getTimeout;
  decltype(&MHD_get_daemon_info) getDaemonInfo;
  decltype(&MHD_get_connection_info) getConnectionInfo;
  decltype(&MHD_get_connection_values) getConnectionValues;
  decltype(&MHD_lookup_connection_value) lookupConnectionValue;
  decltype(&MHD_suspend_connection) suspendConnection;
  decltype(&MHD_resume_connection) resumeConnection;
  decltype(&MHD_create_response_from_buffer) createResponseFromBuffer;
  decltype(&MHD_create_response_from_callback) createResponseFromCallback;
  decltype(&MHD_add_response_header) addResponseHeader;
  decltype(&MHD_queue_response) queueResponse;
  decltype(&MHD_destroy_response) destroyResponse;
};

// The library, loaded once for the process on the first call; null when it cannot be, and then
// `error` (when given) says why.
const MicroHttpd* loadMicroHttpd(std::string* error = nullptr);

}  // namespace platform
