#include "platform/sdl/program_ending.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

namespace platform::ending {
namespace {

// Everything here is touched from signal handlers: lock-free atomics and a pipe.
std::atomic<int> g_status{0};
std::atomic<int> g_signals{0};
// Written once when an ending begins and never read: a sleeper waits for it to
// become readable, which it then stays.
int g_wake[2] = {-1, -1};

static_assert(std::atomic<int>::is_always_lock_free);

void OnBackstop(int) { _exit(g_status.load() != 0 ? g_status.load() : 1); }

void OnTerminate(int signal) {
  if (g_signals.fetch_add(1) > 0) _exit(128 + signal);  // asked twice: no more waiting
  Begin(128 + signal);
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  static const bool installed = [] {
    if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
    Handle(SIGALRM, OnBackstop);
    Handle(SIGTERM, OnTerminate);
    Handle(SIGINT, OnTerminate);
    return true;
  }();
  (void)installed;
}

void Begin(int status) {
  int none = 0;
  if (!g_status.compare_exchange_strong(none, status)) return;
  if (g_wake[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_wake[1], &byte, 1);
  }
  // The process's real-time alarm: nothing else in the game uses it, and its
  // handler needs no thread of ours to be alive. (setitimer is a plain system
  // call on Linux, safe in a signal handler though POSIX does not list it.)
  itimerval backstop{};
  backstop.it_value.tv_sec = kBackstopMs / 1000;
  backstop.it_value.tv_usec = (kBackstopMs % 1000) * 1000;
  setitimer(ITIMER_REAL, &backstop, nullptr);
}

int Status() { return g_status.load(); }

int WakeFd() { return g_wake[0]; }

void Sleep(std::uint32_t ms) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (g_status.load() == 0) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return;
    pollfd wake{g_wake[0], POLLIN, 0};
    // Without the pipe (it could not be made) the pause is simply not cut short.
    poll(g_wake[0] >= 0 ? &wake : nullptr, g_wake[0] >= 0 ? 1 : 0, static_cast<int>(left));
  }
}

}  // namespace platform::ending
