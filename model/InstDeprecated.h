// CInstDeprecated: the placeholder for retired component kinds. It is a module (TypeIds::Custom)
// built from the "MODULE" resource that the retired id selects; on Load it reads the common component
// record and consumes the retired kind's own data (handing it, for some ids, to a component of
// its body), so that the rest of the file reads on. It saves as an ordinary module: old files are
// upgraded on their next save. The old value controls (108, 110, 111) hand their stored values to
// the module's drag accumulator, the old panel (146) its record to the module's front panel.
#pragma once

#include "model/InstCustom.h"

class CInstDeprecated : public CInstCustom {
 public:
  // Throws the missing-resource text (a CString) when the retired id's module is not present.
  CInstDeprecated(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  // The common record, then the retired kind's data; an empty stored label keeps the label of
  // the resource's module. Throws std::runtime_error for data this build cannot follow.
  void Load(CArchive& ar, int fileVersion) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void AfterLoad() override;
  int GetRetiredTypeId() const { return m_retiredTypeId; }
  // The resource a retired id selects (4500 when the id names no retired kind).
  static UINT ResourceFor(int retiredTypeId);
  // The old value controls' stored values as the position in 0..1 their conversion computed:
  // x from the first stored value over the range of inputs 1 and 2 (0..1 for 108), y from the
  // second over that of inputs 5 and 6 (inputs 1 and 2 for 108, 0..1 for 110); a zero range
  // gives 0. Not clamped: the drag accumulator keeps each coordinate in 0..1.
  Gdiplus::PointF GetConvertedPosition() const { return m_position; }

 private:
  // Retired 1070: module inputs and outputs from the stored pins.
  void LoadPins(CArchive& ar, int fileVersion);

  int m_retiredTypeId;
  // Old value controls (108, 110, 111): the position to the drag accumulator, then every
  // sample-and-hold of the module samples again.
  void ConvertValueControl();
  // The old panel (146): the module's front panel takes the size of the area on input 1 (grown
  // by the frame, 4 x 2) and the area as its content rectangle; nothing without an area.
  void FitPanelToArea();

  // The stored values of the old value controls (108, 110, 111).
  float m_first = 0.0f;
  float m_second = 0.0f;
  Gdiplus::PointF m_position;
};
