// The desktop test's audio helper.
//
//   story_audio watch AUDIO TRACE LOG
//       While the game runs: every 5 ms notes the audio file's size and the trace
//       lines that have appeared, with the wall-clock time, until the trace ends
//       (an "exit" line) or a termination signal comes.
//   story_audio judge --format u8|s16|f32 --channels N --rate HZ --media DIR AUDIO TRACE LOG
//       Afterwards: says whether the audio has silence and sound where the trace
//       says it should; exit status 0 when every check passes, 1 otherwise.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "mixer/wave_loader.h"
#include "tests/desktop/story_audio.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

double WallMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

int Watch(const std::string& audio, const std::string& tracePath, const std::string& logPath) {
  std::signal(SIGTERM, [](int) { g_stop = 1; });
  std::signal(SIGINT, [](int) { g_stop = 1; });
  std::ofstream log(logPath);
  if (!log) {
    std::cerr << "story_audio: cannot write " << logPath << "\n";
    return 2;
  }
  int trace = -1;
  std::string partial;
  long long lastSize = -1;
  double exitSeenAt = -1;
  while (!g_stop) {
    const double now = WallMs();
    struct stat st{};
    const long long size = stat(audio.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
    if (size != lastSize) {
      log << "size " << std::fixed << now << ' ' << size << '\n';
      lastSize = size;
    }
    if (trace < 0) trace = open(tracePath.c_str(), O_RDONLY);
    char buffer[65536];
    for (ssize_t got; trace >= 0 && (got = read(trace, buffer, sizeof buffer)) > 0;)
      partial.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t nl; (nl = partial.find('\n')) != std::string::npos; partial.erase(0, nl + 1)) {
      const std::string line = partial.substr(0, nl);
      if (line.rfind("{\"t\":", 0) == 0) log << "line " << std::fixed << now << ' ' << std::stod(line.substr(5)) << '\n';
      if (line.find("\"ev\":\"exit\"") != std::string::npos && exitSeenAt < 0) exitSeenAt = now;
    }
    // The device writes its last blocks while the program shuts down.
    if (exitSeenAt >= 0 && now - exitSeenAt > 500) break;
    log.flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (trace >= 0) close(trace);
  return 0;
}

[[noreturn]] void Usage() {
  std::cerr << "usage: story_audio watch AUDIO TRACE LOG\n"
               "       story_audio judge --format u8|s16|f32 --channels N --rate HZ --media DIR AUDIO TRACE LOG\n";
  std::exit(2);
}

int Judge(int argc, char** argv) {
  story_audio::RawFormat format;
  std::string media;
  std::vector<std::string> files;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage();
      return argv[++i];
    };
    if (a == "--format") {
      const auto type = story_audio::ParseSampleType(value());
      if (!type) Usage();
      format.type = *type;
    } else if (a == "--channels") {
      format.channels = std::stoi(value());
    } else if (a == "--rate") {
      format.rate = std::stoi(value());
    } else if (a == "--media") {
      media = value();

    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 3 || format.channels < 1 || format.rate < 1000) Usage();

  std::ifstream audioFile(files[0], std::ios::binary);
  std::ifstream traceFile(files[1]);
  std::ifstream logFile(files[2]);
  if (!audioFile || !traceFile || !logFile) {
    std::cerr << "story_audio: cannot read " << files[0] << ", " << files[1] << " or " << files[2] << "\n";
    return 2;
  }
  const std::string raw((std::istreambuf_iterator<char>(audioFile)), std::istreambuf_iterator<char>());
  // The game's click plays this wave.
  const story_audio::StoryTrace story = story_audio::ReadTrace(traceFile, "1.wav");
  story_audio::FileClock clock;
  std::string why;
  if (!clock.Read(logFile, format.BytesPerMs(), why)) {
    std::cout << "FAIL audio timing: " << why << "\n";
    return 1;
  }

  // The waves' lengths, read as the game reads them.
  std::map<std::string, double> waveMs;
  std::set<std::string> waves;
  for (const auto& s : story.sounds) waves.insert(s.wave);
  const platform::PcmFormat mono8{1, 1, 11025, 11025, 1, 8};
  for (const std::string& wave : waves) {
    try {
      const auto loaded = wavemix::LoadWave(mono8, (media + "/" + wave).c_str());
      waveMs[wave] = loaded->header.length * 1000.0 / 11025;
    } catch (const std::exception&) {
      // Unknown length: the checks treat it as long.
    }
  }

  const std::vector<double> levels = story_audio::SliceLevels(raw, format);
  const double fileMs = static_cast<double>(levels.size()) * story_audio::kSliceMs;
  std::cout << "audio: " << fileMs / 1000 << " s recorded; the trace's " << story.last / 1000
            << " s lie at file " << clock.FileMs(0) / 1000 << " to " << clock.FileMs(story.last) / 1000 << " s\n";
  bool all = true;
  for (const auto& v : story_audio::Judge(story, levels, clock, waveMs)) {
    std::cout << (v.passed ? "ok   " : "FAIL ") << v.check << ": " << v.detail << "\n";
    all = all && v.passed;
  }
  return all ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) Usage();
  const std::string command = argv[1];
  if (command == "watch" && argc == 5) return Watch(argv[2], argv[3], argv[4]);
  if (command == "judge") return Judge(argc, argv);
  Usage();
}
