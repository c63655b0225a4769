// Where the running executable lives.
#pragma once
#include <string>

namespace platform {

// The executable's folder, ending in '/'. Never the working directory.
std::string ExecutableDir();
// `path` without the executable's folder and the separators after it, for traces
// ("cg/kako1.bmp"); other paths come back unchanged.
std::string RelativeToExecutable(const std::string& path);

// Tests point the program at a folder of their own media; empty restores the real one.
void SetExecutableDirForTests(const std::string& dir);

}  // namespace platform
