/*
 * Offers only the headless backend, which never declines and leaves the reason empty.
 */
#include "platform/headless/headless_backend.h"
#include "seat_backends.h"

std::vector<SeatBackend> SeatBackends() {
  return {{"Headless", [](std::string&) { return std::make_unique<platform::HeadlessBackend>(); }}};
}
