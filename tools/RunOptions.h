// The options and steps of `wirebench run` (tools/RunCommand.cpp), read from its command line.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "tools/RunPanel.h"
#include "tools/StandInTransport.h"

namespace wb::tool {

constexpr int kDefaultRate = 48000;
constexpr int kMaxRate = 1536000;
constexpr long long kMaxSamples = (1LL << 31) - 1;
constexpr long long kMaxWaitMs = 24LL * 3600 * 1000;
constexpr long long kMaxSleepMs = 60000;

struct RunStep {
  enum Kind { Value, Trigger, Wait, Samples, Sleep, Panel, Drop, Keys, Type, Play, Stop, Locate } kind;
  std::string text;  // as given, for messages
  std::string name;  // Value, Trigger: the input
  std::string valueText;
  long long count = 0;  // Wait, Sleep: milliseconds; Samples: samples
  double beats = 0.0;   // Locate
  PanelStep panel;  // Panel: a mouse step on the front panel
  PanelDrop drop;   // Drop: files dropped on the front panel
  std::vector<UINT> keys;     // Keys: pressed in order, released in reverse order
  std::string typed;          // Type: the characters
};

constexpr long long kMaxRubyTimeout = 600000;

struct RunOptions {
  std::string file;
  std::vector<RunStep> steps;
  long long samples = 0;
  int rate = kDefaultRate;
  int rubyTimeout = 0;  // 0: run as a loaded plug-in runs (run mode 3), its script calls limited by "Ruby timeout"
  PanelPicture panel;
  std::string modules;  // the SDK module libraries' folder
  std::string bitmapDir;  // where printed bitmaps are written as PNG files (none when empty)
  std::string save;  // the module blob written after the last step (none when empty)
  std::vector<std::string> answers;  // for the dialogs, in order
  StandInTransport transport;
};

// The command line after `run`: false with the reason (the steps are read here, checked against
// the module later).
bool ParseRunOptions(const std::vector<std::string>& args, RunOptions& o, std::string& error);

}  // namespace wb::tool
