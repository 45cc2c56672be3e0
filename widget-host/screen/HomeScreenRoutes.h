#pragma once

#include "platform/foundation/Date.h"
#include "widget-host/screen/DeliveryQueue.h"
#include "widget-host/screen/HomeScreen.h"
#include "widget-host/screen/HttpServer.h"

namespace platform {

// What `widget-host serve` answers: the page, its state and pictures, and taps.
// Every number from the request is checked to be in range before it is used.
// A tap that leaves a message for the host application hands it to the
// delivery queue, and the tap is answered with what came of it once it is
// delivered, so a slow host application holds up no other request.
class HomeScreenRoutes {
 public:
  HomeScreenRoutes(HomeScreen& screen, DeliveryQueue& deliveries)
      : screen_(screen), deliveries_(deliveries) {}

  HttpResponse route(const HttpRequest& request, Date now);
  // Logs the deliveries that have finished, and answers their taps.
  void answerDelivered(HttpServer& server, Date now);

 private:
  HttpResponse deliverLater(const HttpRequest& request, TapOutcome outcome);

  HomeScreen& screen_;
  DeliveryQueue& deliveries_;
};

}  // namespace platform
