#pragma once

#include "platform/foundation/Date.h"
#include "platform/host/screen/HomeScreen.h"
#include "platform/host/screen/HttpServer.h"

namespace platform {

// What `widget-host serve` answers: the page, its state and pictures, and taps.
// Every number from the request is checked to be in range before it is used.
HttpResponse routeHomeScreenRequest(HomeScreen& screen, const HttpRequest& request, Date now);

}  // namespace platform
