// The host transport that `render` and `run` stand in for: a play state, a position, a tempo
// (4/4) and a cycle, handed to the engine's sequencer before every host block as a host hands its
// own. While playing, the position moves on by each block's length and wraps at the cycle's end
// (blocks are handed over whole: the sequencer cuts them at the loop's end itself).
//
// Options: --play (start playing), --from BEATS (the start position), --tempo BPM (120),
// --loop A,B (the cycle, in beats).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CSynth;

namespace wb::tool {

class StandInTransport {
 public:
  // The option at args[i]: false for another argument; true when taken (i moved past its value),
  // with `error` set for a value it cannot take.
  bool ParseOption(const std::vector<std::string>& args, size_t& i, std::string& error);
  // Hands the transport to the sequencer for a host block of `frames` frames, then moves the
  // position on when playing.
  void HandOver(CSynth& synth, int frames);
  // The steps of `run`: play, stop (at once: recordings finish), locate.
  void Play() { m_playing = true; }
  void Stop(CSynth& synth);
  void Locate(double beats) { m_fromBeats = beats, m_positionSet = false; }
  // Parses a number of beats (finite, not negative); false otherwise.
  static bool ParseBeats(const std::string& text, double& beats);

  static constexpr const char* kUsage = "[--play] [--from BEATS] [--tempo BPM] [--loop A,B]";

 private:
  double SamplesPerBeat(double rate) const { return 60.0 / m_tempo * rate; }

  bool m_playing = false;
  double m_fromBeats = 0.0;
  bool m_positionSet = false;  // m_position holds the position (else m_fromBeats does)
  int64_t m_position = 0;
  double m_tempo = 120.0;
  bool m_loop = false;
  double m_loopA = 0.0, m_loopB = 0.0;
};

}  // namespace wb::tool
