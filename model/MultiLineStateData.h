// CMultiLineStateData: the committed state of a code text, as a code component keeps it and as
// its code editors exchange it: the text, the flags of its lines (only non-zero flags are kept;
// bit 0 marks an error line) and the line shown at the top.
#pragma once

#include <map>

#include "model/StateData.h"
#include "platform/CString.h"

class CMultiLineStateData : public CStateData {
 public:
  CMultiLineStateData() = default;
  CMultiLineStateData(const CMultiLineStateData&) = default;
  CMultiLineStateData& operator=(const CMultiLineStateData&) = default;
  CMultiLineStateData* Clone() const override { return new CMultiLineStateData(*this); }
  bool Equals(const CStateData& other) const override {
    const auto fields = [](const CMultiLineStateData& d) { return std::tie(d.m_text, d.m_lineFlags, d.m_topLine); };
    return SameStateData(*this, other, fields);
  }

  CString m_text;
  std::map<int, int> m_lineFlags;
  int m_topLine = 0;
};
