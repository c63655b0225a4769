#include "platform/script_player.h"

#include <fstream>
#include <sstream>

#include "platform/canvas.h"
#include "platform/whole_number.h"
#include "platform/widgets.h"

namespace platform {
namespace {

// Far beyond any story's needs; they keep a typing slip from queuing billions of
// clicks or waiting for ever.
constexpr std::uint64_t kMaxPresses = 1000;
constexpr std::uint64_t kMaxWaitMs = 3'600'000;

// The picture as a binary PPM: the simplest file every image tool reads.
void WritePpm(const Bitmap& frame, const std::string& path, int line) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << frame.Width() << " " << frame.Height() << "\n255\n";
  for (int y = 0; y < frame.Height(); ++y)
    for (const Color* p = frame.Row(y); p != frame.Row(y) + frame.Width(); ++p) {
      const char rgb[3] = {static_cast<char>(*p >> 16), static_cast<char>(*p >> 8), static_cast<char>(*p)};
      out.write(rgb, 3);
    }
  if (!out.flush())
    throw ScriptError("script line " + std::to_string(line) + ": cannot write the picture " + path);
}

}  // namespace

ScriptPlayer::ScriptPlayer(std::istream& script, std::string pressTarget) : pressTarget_(std::move(pressTarget)) {
  std::string raw;
  int lineNo = 0;
  while (std::getline(script, raw)) {
    ++lineNo;
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::string op, arg;
    if (!(words >> op)) continue;
    words >> arg;
    auto bad = [&](const std::string& why) {
      return ScriptError("script line " + std::to_string(lineNo) + ": " + why);
    };
    Command c{Command::Op::kPress, "", Key::kNone, false, 1, lineNo};
    auto number = [&](const std::string& what, std::uint64_t least, std::uint64_t most) -> std::uint64_t {
      if (const auto n = ParseWholeNumber(arg, least, most)) return *n;
      throw bad(what + " must be a whole number from " + std::to_string(least) + " to " + std::to_string(most) +
                ", not '" + arg + "'");
    };
    if (op == "press") {
      c.count = arg.empty() ? 1 : number("the press count", 1, kMaxPresses);
    } else if (op == "click") {
      if (arg.empty()) throw bad("click needs a control name");
      c.op = Command::Op::kClick;
      c.name = arg;
    } else if (op == "key") {
      c.op = Command::Op::kKey;
      if (arg == "space") c.key = Key::kSpace;
      else if (arg == "enter") c.key = Key::kEnter;
      else if (arg == "tab") c.key = Key::kTab;
      else if (arg == "shift+tab") { c.key = Key::kTab; c.shift = true; }
      else if (arg == "escape") c.key = Key::kEscape;
      else throw bad("unknown key '" + arg + "' (space, enter, tab, shift+tab, escape)");
    } else if (op == "ok") {
      c.op = Command::Op::kOk;
    } else if (op == "wait") {
      c.op = Command::Op::kWait;
      c.count = number("the wait", 0, kMaxWaitMs);
    } else if (op == "close") {
      c.op = Command::Op::kClose;
    } else if (op == "shot") {
      if (arg.empty()) throw bad("shot needs a file name");
      c.op = Command::Op::kShot;
      c.name = arg;
    } else {
      throw bad("unknown command '" + op + "'");
    }
    commands_.push_back(c);
  }
}

void ScriptPlayer::RunDue(PlayerSeat& seat, std::uint64_t upTo, bool idle) {
  while (next_ < commands_.size() && at_ <= upTo) {
    const Command& c = commands_[next_];
    TopLevelWindow* main = seat.MainWindow();
    switch (c.op) {
      case Command::Op::kPress:
        for (std::uint64_t i = 0; i < c.count && main; ++i) seat.ClickControl(*main, pressTarget_);
        break;
      case Command::Op::kClick:
        if (main && !seat.ClickControl(*main, c.name))
          throw ScriptError("script line " + std::to_string(c.line) + ": no control named " + c.name);
        break;
      case Command::Op::kKey:
        seat.PressKey(c.key, c.shift);
        break;
      case Command::Op::kOk: {
        if (TopLevelWindow* box = seat.OpenBox()) {
          seat.ClickControl(*box, "OK");
          break;
        }
        // No box yet. While the program sleeps, or while input just made is still to
        // be handled, one may come: wait for it. Otherwise none can come: skip.
        if (!idle || seat.InputWaiting()) return;
        ++next_;
        continue;
      }
      case Command::Op::kWait:
        at_ += c.count;
        break;
      case Command::Op::kClose:
        if (main) seat.RequestClose(*main);
        break;
      case Command::Op::kShot:
        if (!idle) return;  // the screen as the player sees it once the program waits
        if (TopLevelWindow* target = seat.OpenBox() ? seat.OpenBox() : main) WritePpm(target->Frame(), c.name, c.line);
        break;
    }
    ++next_;
    // A waiting program handles this input before the player goes on, as a player
    // watching the screen would; during a pause the input piles up instead.
    // Waiting and looking make no input.
    if (idle && c.op != Command::Op::kWait && c.op != Command::Op::kShot) return;
  }
}

std::optional<std::uint64_t> ScriptPlayer::Idle(PlayerSeat& seat) {
  const std::uint64_t now = seat.Now();
  if (at_ < now) at_ = now;
  RunDue(seat, now, true);
  if (next_ < commands_.size()) {
    if (commands_[next_].op == Command::Op::kOk && at_ <= now) return std::nullopt;  // until the input is handled
    return at_;
  }
  if (at_ > now) return at_;  // the last wait is still running
  finished_ = true;
  return std::nullopt;
}

void ScriptPlayer::DuringSleep(PlayerSeat& seat, std::uint64_t from, std::uint64_t to) {
  if (at_ < from) at_ = from;
  RunDue(seat, to, false);
}

}  // namespace platform
