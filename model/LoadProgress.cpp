// The progress counter of schematic writing and reading.
#include "model/LoadProgress.h"

#include <algorithm>

#include "engine/Synth.h"

CLoadProgress::CLoadProgress(CSynth* engine, int total)
    : m_total(total), m_step(total >= 100 ? total / 100 : 0), m_engine(engine) {
  if (m_engine) m_engine->m_loadProgress = this;
}

CLoadProgress::~CLoadProgress() {
  if (m_engine && m_engine->m_loadProgress == this) m_engine->m_loadProgress = nullptr;
}

void CLoadProgress::Advance(int n) {
  if (n <= 0 || m_current >= m_total) return;
  m_current = std::min(m_total, m_current + n);
}
