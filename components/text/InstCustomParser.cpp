// The custom parser.
#include "components/text/InstCustomParser.h"

#include "model/Connector.h"

// Holds the grammar's root slot between triggers and runs its parser over the input text. Collect
// pulls the slot through output 0; L2R_TriggerId then parses with whatever was collected last. The
// result is stored before output 1 fires, so a pull of R2L_GetBoolean during that trigger reads
// the new one.
CInstCustomParser::CInstCustomParser(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {
  QueueForAfterLoad();
}

void CInstCustomParser::AfterLoad() { Collect(); }

void CInstCustomParser::RefreshRules() { Collect(); }

void CInstCustomParser::Collect() {
  if (!m_synth) return;
  const DWORD id = NewTriggerId();
  CConnectorOut* out = GetOutput(0);
  CRuleSlot* slot = out ? out->L2R_GetRule(id) : nullptr;
  m_root = slot ? slot->shared_from_this() : nullptr;
}

void CInstCustomParser::Fire(int output, DWORD triggerId) {
  if (CConnectorOut* out = GetOutput(output)) out->SendTrigger(triggerId);
}

void CInstCustomParser::L2R_TriggerId(DWORD triggerId, WORD) {
  CConnectorIn* in = GetInput(0);
  const CString text = in ? in->GetString(triggerId) : CString();
  // With no collected rule the result is false and output 1 alone fires, without outputs 2 and 3.
  if (!m_root) {
    m_result = false;
    Fire(1, triggerId);
    return;
  }
  Fire(2, triggerId);
  // The parser is held for the parse: an action whose trigger leads to a new collection cannot
  // free it under the match.
  const std::shared_ptr<CRuleSlot> root = m_root;
  const wb::rules::ParserPtr parser = root->Get();
  m_result = wb::rules::ParseWhole(parser.get(), text.view());
  Fire(1, triggerId);
  Fire(3, triggerId);
}

bool CInstCustomParser::R2L_GetBoolean(DWORD, WORD outIndex) { return outIndex == 1 && m_result; }
