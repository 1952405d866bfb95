// CInstAllArrayGet (TypeIds::AllArrayGet): when input 2 fires, takes element (input 1) of the
// array at input 0 (or the default element when the index is outside it) and holds it on output
// 0; outputs 0 and 1 then fire with a fresh trigger id. The held element is saved.
#pragma once

#include <optional>

#include "components/generic/InstAllArrayKind.h"

class CInstAllArrayGet : public wb::ElementAnswer<CInstAllArrayKind> {
 public:
  CInstAllArrayGet(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  // Records older than version 94 hold no element: it is fetched in the after-load pass.
  void AfterLoad() override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

  void Fetch(DWORD triggerId);

 protected:
  void DropData() override { m_element.reset(); }
  // The held element, at output 0.
  std::optional<wb::ArrayElement> PulledElement(DWORD, WORD, int kind) override;

 private:
  std::optional<wb::ArrayElement> m_element;
  bool m_fetchAfterLoad = false;
};
