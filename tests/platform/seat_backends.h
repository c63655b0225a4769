// The backends a test program checks the player's seat on: the core program
// lists the headless one, the backend program the SDL window (dummy drivers).
#pragma once
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/backend.h"

struct SeatBackend {
  const char* name;
  // Makes the backend, or nothing when it cannot run here (the reason in `why`).
  std::function<std::unique_ptr<platform::Backend>(std::string& why)> make;
};
inline void PrintTo(const SeatBackend& b, std::ostream* out) { *out << b.name; }

std::vector<SeatBackend> SeatBackends();
