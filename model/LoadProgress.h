// CLoadProgress: the progress counter of writing or reading a whole schematic, with the stop flag
// by which its owner ends the operation early. While the engine holds one whose stop flag is set,
// component records are neither written nor read.
//
// LATER(export): the progress-bar window and the message pumping of Advance.
#pragma once

class CSynth;

class CLoadProgress {
 public:
  // Registers itself as the engine's progress object.
  CLoadProgress(CSynth* engine, int total);
  ~CLoadProgress();
  CLoadProgress(const CLoadProgress&) = delete;
  CLoadProgress& operator=(const CLoadProgress&) = delete;

  void Advance(int n);
  void Finish() { m_current = m_total; }
  bool IsStopped() const { return m_stop != 0; }
  int GetCurrent() const { return m_current; }

  int m_current = 0;
  int m_total;
  int m_step;
  unsigned char m_stop = 0;
  CSynth* m_engine;
};
