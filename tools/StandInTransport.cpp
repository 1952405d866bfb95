/*
 * Turns command-line options into a transport state and feeds it to the engine's sequencer one
 * host block at a time. The start position stays in beats until the first HandOver after a start
 * or a Locate, since the sample rate comes from the synth; from then on it is counted in samples.
 * Calls into the sequencer hold the global engine mutex.
 */
#include "tools/StandInTransport.h"

#include <cmath>
#include <cstdlib>

#include "engine/GlobalEngineMutex.h"
#include "engine/Sequencer.h"
#include "engine/AudioRoad.h"
#include "engine/EngineSchematic.h"
#include "platform/Mutex.h"
#include "tools/Command.h"

namespace wb::tool {

namespace {
bool ParseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so "4x" leaves end short of the text's end
  // and fails; isfinite refuses "inf" and "nan".
  return end == text.c_str() + text.size() && std::isfinite(value);
}
}  // namespace

bool StandInTransport::ParseBeats(const std::string& text, double& beats) {
  return ParseNumber(text, beats) && beats >= 0.0 && beats < 1.0e9;
}

bool StandInTransport::ParseOption(const std::vector<std::string>& args, size_t& i, std::string& error) {
  const std::string& a = args[i];
  if (a == "--play") {
    m_playing = true;
    return true;
  }
  if (a != "--from" && a != "--tempo" && a != "--loop") return false;
  if (i + 1 >= args.size()) {
    error = a + " needs a value";
    return true;
  }
  const std::string& v = args[++i];
  if (a == "--from") {
    if (!ParseBeats(v, m_fromBeats)) error = Takes(a, "a number of beats from 0", v);
  } else if (a == "--tempo") {
    if (!ParseNumber(v, m_tempo) || m_tempo < 1.0 || m_tempo > 1000.0) error = Takes(a, "beats a minute from 1 to 1000", v);
  } else {
    const size_t comma = v.find(',');
    // The order matters: the substr calls run only once a comma is found. "4,8" passes; "8,4"
    // parses but fails the last test.
    m_loop = comma != std::string::npos && ParseBeats(v.substr(0, comma), m_loopA) &&
             ParseBeats(v.substr(comma + 1), m_loopB) && m_loopB > m_loopA;
    if (!m_loop) error = Takes(a, "A,B: two numbers of beats, A before B", v);
  }
  return true;
}

void StandInTransport::HandOver(CSynth& synth, int frames) {
  CSequencer* sequencer = SequencerOf(synth);
  if (!sequencer || frames <= 0) return;
  const double spb = SamplesPerBeat(SampleRateOf(synth));
  if (!m_positionSet) {
    m_position = std::llround(m_fromBeats * spb);
    m_positionSet = true;
  }
  const int64_t a = std::llround(m_loopA * spb), b = std::llround(m_loopB * spb);
  // Rounding can empty a very short loop: at 120 BPM and 48000 Hz a beat is 24000 samples, so
  // 0,0.00001 gives a = b = 0, and the while below would never end.
  const bool wraps = m_loop && b > a;
  if (wraps && m_position >= b) m_position = a;  // as the sequencer takes a position past the cycle
  wb::CHostTransport t;
  t.playing = m_playing;
  t.projectTimeSamples = m_position;
  t.tempoValid = true;
  t.tempo = m_tempo;
  t.timeSigValid = true;
  t.timeSigNumerator = 4;
  t.timeSigDenominator = 4;
  t.cycleValid = true;
  t.cycleActive = m_loop;
  t.cycleStartMusic = m_loopA;
  t.cycleEndMusic = m_loopB;
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    sequencer->BeginHostBlock(t, frames);
  }
  if (!m_playing) return;
  // Comes after the hand-over, so the sequencer is given the block's first sample, not its end.
  m_position += frames;
  if (wraps)
    while (m_position >= b) m_position -= b - a;
}

void StandInTransport::Stop(CSynth& synth) {
  m_playing = false;
  if (CSequencer* sequencer = SequencerOf(synth)) {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    sequencer->SetPlaying(false);
  }
}

}  // namespace wb::tool
