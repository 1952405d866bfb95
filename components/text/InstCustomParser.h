// CInstCustomParser (TypeIds::CustomParser): the root of a grammar drawn with the rule
// components. It collects the grammar through its Rule output 0 after a load and after every
// edit, and parses the text of input 0 whenever a trigger arrives: output 2 fires before the
// parse, the rules' own outputs fire during it, then output 1 (whether the whole text matched)
// and output 3.
#pragma once

#include <memory>

#include "components/text/RuleParser.h"
#include "model/Inst.h"

class CInstCustomParser : public CInst {
 public:
  CInstCustomParser(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  void AfterLoad() override;
  void RefreshRules() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  bool IsInputLinked(int i) override { return false; }

 private:
  void Collect();
  void Fire(int output, DWORD triggerId);

  // The top rule's slot, held so that it outlives its component until the next collection.
  std::shared_ptr<CRuleSlot> m_root;
  bool m_result = false;
};
