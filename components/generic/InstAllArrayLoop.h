// CInstAllArrayLoop (TypeIds::AllArrayLoop): when input 3 fires, walks the array at input 0 (last
// element first when input 1 is true): for each element, output 0 gives the element and output 1
// its index, and output 2 fires; then output 3 fires. A walk stops after 300 seconds (5 with input
// 2 true). A start that arrives again from inside its own walk marks the link it came through
// instead of starting a second walk. The last element and index are saved.
#pragma once

#include <optional>

#include "components/generic/InstAllArrayKind.h"

class CInstAllArrayLoop : public wb::ElementAnswer<CInstAllArrayKind> {
 public:
  CInstAllArrayLoop(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  // Output 1: the index.
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

  static constexpr std::uint64_t kLimitMs = 300000;
  static constexpr std::uint64_t kShortLimitMs = 5000;

 protected:
  void DropData() override { m_element.reset(); }
  // The element of the walk, at output 0.
  std::optional<wb::ArrayElement> PulledElement(DWORD, WORD outIndex, int kind) override;

 private:
  void Walk(DWORD triggerId);

  std::optional<wb::ArrayElement> m_element;
  int m_index = 0;
  bool m_running = false;
};
