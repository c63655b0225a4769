/*
 * Resolves the running executable's folder from the /proc/self/exe link, which is read only once
 * and then cached. A test override takes precedence for as long as it is non-empty. Paths that lie
 * inside that folder come back shortened to the part after it.
 */
#include "platform/exe_path.h"

#include <filesystem>
#include <system_error>

namespace platform {
namespace {
std::string g_override;

std::string RealExecutableDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // When the link cannot be read, the folder falls back to "./", which still ends in '/'.
  if (ec) return "./";
  std::string dir = exe.parent_path().string();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}
}  // namespace

std::string ExecutableDir() {
  if (!g_override.empty()) return g_override;
  static const std::string real = RealExecutableDir();
  return real;
}

void SetExecutableDirForTests(const std::string& dir) {
  g_override = dir;
  if (!g_override.empty() && g_override.back() != '/') g_override += '/';
}

std::string RelativeToExecutable(const std::string& path) {
  const std::string dir = ExecutableDir();
  if (path.compare(0, dir.size(), dir) != 0) return path;
  std::size_t at = dir.size();
  while (at < path.size() && path[at] == '/') ++at;
  return path.substr(at);
}

}  // namespace platform
