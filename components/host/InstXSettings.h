// CInstXSettings (TypeIds::XSettings): a superseded picker of one engine value: a list of six
// entries on its body (default zoom, sample rate, the ASIO buffer sizes); picking one fires
// output 0, which gives the picked value (8 for the zoom; the ASIO sizes are 0, there being no
// ASIO layer on this system). Saves the option selector's record.
#pragma once

#include "components/logic/InstOptionSelector.h"

class CInstXSettings : public CInstOptionSelector {
 public:
  CInstXSettings(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  void SelectOption(int index, bool notify) override;
  // The greater of the base's height and 2 * outputs + 3.
  int GetHeight() override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;

 private:
  void BuildOptions();
  float Value(WORD outIndex) const;
};
