// A fresh headless platform for each test, torn down afterwards, with the trace
// collected in memory.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/trace.h"

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { Install(Options()); }
  void TearDown() override { platform::Uninstall(); }

  // The platform each test starts on; a suite that needs another one says so here.
  virtual platform::HeadlessOptions Options() { return {}; }

  void Install(platform::HeadlessOptions options = {}) {
    auto backend = std::make_unique<platform::HeadlessBackend>(std::move(options));
    backend_ = backend.get();
    platform::Install(std::move(backend));
    trace_.clear();
    platform::trace::SetSink([this](const std::string& line) { trace_.push_back(line); });
  }

  // Trace lines that contain every one of `parts`.
  std::vector<std::string> Traced(std::initializer_list<std::string> parts) const {
    std::vector<std::string> out;
    for (const std::string& line : trace_) {
      bool all = true;
      for (const std::string& p : parts) all = all && line.find(p) != std::string::npos;
      if (all) out.push_back(line);
    }
    return out;
  }

  platform::HeadlessBackend& Backend() { return *backend_; }

  platform::HeadlessBackend* backend_ = nullptr;
  std::vector<std::string> trace_;
};
