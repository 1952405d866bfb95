// CInstAllArrayHistory (TypeIds::AllArrayHistory): the last n values pushed (input 2 pushes input
// 1; n is input 0), newest first, as an array of length n on output 0; with input 3 true the
// output gives them oldest first. Saved.
#pragma once

#include <optional>

#include "components/generic/InstAllArrayKind.h"

class CInstAllArrayHistory : public CInstAllArrayHeld {
 public:
  CInstAllArrayHistory(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  // Linking the length or the order flag takes effect at once.
  bool IsInputLinked(int i) override;

 protected:
  void DropData() override;
  wb::GenericArray* ArrayForPull(DWORD triggerId, WORD outIndex) override;

 private:
  std::optional<wb::GenericArray> m_reversed;
};
