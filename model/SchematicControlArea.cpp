/*
 * Picks one window area from answers offered in turn; without a mouse host none matches, so the
 * first one stands.
 */
#include "model/SchematicControlArea.h"

#include "engine/EditorSessionFace.h"

namespace wb {

CWndAreaChoice::CWndAreaChoice(CSynth* engine) : m_host(engine ? SessionOf(*engine).GetMouseHost() : nullptr) {}

bool CWndAreaChoice::Offer(CSchematicControlArea* answer) {
  if (!answer) return false;
  if (!m_first) m_first = answer;
  if (m_host && answer->owner == m_host) m_chosen = answer;
  return m_chosen != nullptr;
}

}  // namespace wb
