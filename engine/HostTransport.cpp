// The process-wide host transport values, their dirty flags and their listener lists.
#include "engine/HostTransport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/Synth.h"

namespace {

constexpr double kInitial[HOST_VALUE_COUNT] = {120.0, 0.0, 0.0, 4.0, 4.0, 0.0, 0.0};

struct Transport {
  double values[HOST_VALUE_COUNT];
  float floats[HOST_VALUE_COUNT];
  BYTE dirty[HOST_VALUE_COUNT] = {};
  Transport() { Reset(); }
  void Reset() {
    for (int i = 0; i < HOST_VALUE_COUNT; ++i) {
      values[i] = kInitial[i];
      floats[i] = static_cast<float>(kInitial[i]);
      dirty[i] = 0;
    }
  }
};

Transport& State() {
  static Transport transport;
  return transport;
}

// The lists, guarded by a re-entrant lock: a listener may join or leave from inside its call.
struct Lists {
  std::recursive_mutex lock;
  std::vector<IPlaybackInfoListener*> lists[HOST_VALUE_COUNT];
};

Lists& Listeners() {
  static Lists lists;
  return lists;
}

bool ValidIndex(int i) { return i >= 0 && i < HOST_VALUE_COUNT; }

// A numeric value and its 32-bit copy.
void Store(int i, double value) {
  Transport& t = State();
  t.values[i] = value;
  t.floats[i] = static_cast<float>(value);
}

// A numeric value: dirty when it changes (an unordered comparison counts as a change).
void SetNumber(int i, double value) {
  if (!(value == State().values[i])) State().dirty[i] = 1;
  Store(i, value);
}

bool FlagBits(int i) {
  std::uint64_t bits;
  std::memcpy(&bits, &State().values[i], 8);
  return bits != 0;
}

void SetFlag(int i, bool on) {
  Transport& t = State();
  if (on != FlagBits(i)) t.dirty[i] = 1;
  const std::uint64_t wide = on ? ~std::uint64_t{0} : 0;
  const std::uint32_t narrow = on ? ~std::uint32_t{0} : 0;
  std::memcpy(&t.values[i], &wide, 8);
  std::memcpy(&t.floats[i], &narrow, 4);
}

// The start of the bar that holds the position. A signature that gives no usable bar length
// (a zero or non-finite denominator or numerator) keeps the bar start where it is.
bool BarStartOf(double position, double& barStart) {
  const Transport& t = State();
  const double barLength = t.values[HOST_TIME_SIG_NUMERATOR] / t.values[HOST_TIME_SIG_DENOMINATOR] * 4.0;
  if (!(barLength > 0.0) || !std::isfinite(barLength)) return false;
  barStart = std::trunc(position / barLength) * barLength;
  return true;
}

}  // namespace

IPlaybackInfoListener::~IPlaybackInfoListener() {
  Lists& l = Listeners();
  std::lock_guard<std::recursive_mutex> guard(l.lock);
  for (auto& list : l.lists) std::erase(list, this);
}

void SetHostTempo(double bpm) { SetNumber(HOST_TEMPO, bpm); }
void SetHostProjectTime(double beats) { SetNumber(HOST_POSITION, beats); }
void SetHostBarStart(double beats) { SetNumber(HOST_BAR_START, beats); }
void SetHostTimeSigNumerator(double numerator) { SetNumber(HOST_TIME_SIG_NUMERATOR, numerator); }
void SetHostTimeSigDenominator(double denominator) { SetNumber(HOST_TIME_SIG_DENOMINATOR, denominator); }
void SetHostOffline(bool offline) { SetFlag(HOST_OFFLINE, offline); }
void SetHostPlaying(bool playing) { SetFlag(HOST_PLAYING, playing); }

void SetHostPositionAndBar(double beats) {
  SetNumber(HOST_POSITION, beats);
  double bar = 0.0;
  if (BarStartOf(beats, bar)) SetNumber(HOST_BAR_START, bar);
}

void AdvanceTransport(double beats) {
  Transport& t = State();
  const double position = t.values[HOST_POSITION] + beats;
  Store(HOST_POSITION, position);
  if (beats != 0.0) {
    t.dirty[HOST_POSITION] = 1;
    t.dirty[HOST_BAR_START] = 1;
  }
  double bar = 0.0;
  if (BarStartOf(position, bar)) Store(HOST_BAR_START, bar);
}

void NotifyHostTimeListeners() {
  Transport& t = State();
  Lists& l = Listeners();
  std::lock_guard<std::recursive_mutex> guard(l.lock);
  bool haveNumber = false;
  int number = 0;
  for (int i = 0; i < HOST_VALUE_COUNT; ++i) {
    if (!t.dirty[i]) continue;
    t.dirty[i] = 0;
    // By index: a listener that leaves during its call shortens the list under the walk.
    auto& list = l.lists[i];
    for (size_t k = 0; k < list.size(); ++k) {
      IPlaybackInfoListener* listener = list[k];
      if (!haveNumber) {
        CSynth* engine = listener->m_playbackSynth;
        if (!engine) continue;
        number = static_cast<int>(engine->NewTriggerId());
        haveNumber = true;
      }
      listener->OnHostValueChanged(i, number);
    }
  }
}

void AddHostTimeListener(int valueIndex, IPlaybackInfoListener* listener) {
  if (!ValidIndex(valueIndex) || !listener) return;
  Lists& l = Listeners();
  std::lock_guard<std::recursive_mutex> guard(l.lock);
  auto& list = l.lists[valueIndex];
  if (std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);
}

void RemoveHostTimeListener(int valueIndex, IPlaybackInfoListener* listener) {
  if (!ValidIndex(valueIndex)) return;
  Lists& l = Listeners();
  std::lock_guard<std::recursive_mutex> guard(l.lock);
  auto& list = l.lists[valueIndex];
  auto it = std::find(list.begin(), list.end(), listener);
  if (it != list.end()) list.erase(it);
}

namespace wb {

void ConstructHostTimeListenerLists() { Listeners(); }
void ConstructHostTransportValues() { State(); }

double GetHostValue(int valueIndex) { return ValidIndex(valueIndex) ? State().values[valueIndex] : 0.0; }
bool IsHostFlagSet(int valueIndex) { return ValidIndex(valueIndex) && FlagBits(valueIndex); }
bool IsHostValueDirty(int valueIndex) { return ValidIndex(valueIndex) && State().dirty[valueIndex] != 0; }
const float* GetHostValueFloats() { return State().floats; }
void ResetHostTransport() { State().Reset(); }

}  // namespace wb
