// CPolyEngines: the poly engines (IPolyEngine, model/VoiceInitContext.h) of the schematic: each
// rebuilds its voices with the audio, relinks them when the engine resumes and sweeps finished
// voices after every block (the audio road walks them). Changed under the global engine mutex;
// no duplicates.
//
// The engine owns one; code reaches it with PolyEnginesOf(engine).
#pragma once

#include <vector>

class CSynth;
class IPolyEngine;

class CPolyEngines {
 public:
  CPolyEngines() = default;
  CPolyEngines(const CPolyEngines&) = delete;
  CPolyEngines& operator=(const CPolyEngines&) = delete;

  void Add(IPolyEngine* engine);
  void Remove(IPolyEngine* engine);
  bool Has(IPolyEngine* engine) const;
  const std::vector<IPolyEngine*>& GetAll() const { return m_engines; }

 private:
  std::vector<IPolyEngine*> m_engines;
};

CPolyEngines& PolyEnginesOf(CSynth& engine);
