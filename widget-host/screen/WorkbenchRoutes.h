#pragma once

#include <optional>

#include "widget-host/screen/HttpServer.h"
#include "widget-host/screen/Workbench.h"

namespace platform {

// What `serve` answers under /workbench/: the workbench's entries and pictures, and its edits of
// the record, published with `publisher`. Every value from the request is checked before it is
// used; an edit is a POST (so the guard holds it to the page's own origin) with a bounded body.
class WorkbenchRoutes {
 public:
  WorkbenchRoutes(Workbench& workbench, WorkbenchPublisher publisher)
      : workbench_(workbench), publisher_(std::move(publisher)) {}

  // Nothing for a request that is not the workbench's.
  std::optional<HttpResponse> route(const HttpRequest& request, const DeviceGeometry& shown);

  // The longest title or artist an edit takes, in bytes.
  static constexpr std::size_t kMaxTextBytes = 1024;
  // Where a cover is posted, and the most it may weigh: the widget's own bound on cover art.
  static constexpr const char* kCoverPath = "/workbench/cover";
  static constexpr std::size_t kMaxCoverBytes = std::size_t{64} * 1024 * 1024;

 private:
  HttpResponse publishRecord(const HttpRequest& request);
  HttpResponse publishCover(const HttpRequest& request);

  Workbench& workbench_;
  WorkbenchPublisher publisher_;
};

}  // namespace platform
