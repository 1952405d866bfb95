// CInstDeprecated: the placeholder for retired component kinds. It is a module (TypeIds::Custom)
// built from the "MODULE" resource that the retired id selects; on Load it reads the common component
// record and consumes the retired kind's own data (handing it, for some ids, to a component of
// its body), so that the rest of the file reads on. It saves as an ordinary module: old files are
// upgraded on their next save. The exceptions: an old value control (108, 110, 111) whose module
// lacks the drag accumulator that takes over its stored values, and the old panel (146) whose
// module lacks the front panel that takes its record, keep what they stored and save back as
// themselves, so that nothing is lost until a build that can convert them.
#pragma once

#include <optional>

#include "model/InstCustom.h"
#include "model/PanelRecord.h"

class CInstDeprecated : public CInstCustom {
 public:
  // Throws the missing-resource text (a CString) when the retired id's module is not present.
  CInstDeprecated(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  // The common record, then the retired kind's data; an empty stored label keeps the label of
  // the resource's module. Throws std::runtime_error for data this build cannot follow.
  void Load(CArchive& ar, int fileVersion) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void AfterLoad() override;
  // As a module, or as the retired kind while its conversion cannot be done (see above).
  void Save(CArchive& ar) override;

  int GetRetiredTypeId() const { return m_retiredTypeId; }
  // The resource a retired id selects (4500 when the id names no retired kind).
  static UINT ResourceFor(int retiredTypeId);
  // The old value controls' stored values as the position in 0..1 their conversion computed:
  // x from the first stored value over the range of inputs 1 and 2 (0..1 for 108), y from the
  // second over that of inputs 5 and 6 (inputs 1 and 2 for 108, 0..1 for 110); a zero range
  // gives 0. Not clamped: the drag accumulator keeps each coordinate in 0..1.
  Gdiplus::PointF GetConvertedPosition() const { return m_position; }
  // An old value control whose module has no drag accumulator to take its position, or the old
  // panel whose module has no front panel to take its record.
  bool IsConversionPending();
  // The old panel's record while no front panel holds it; null otherwise.
  const wb::PanelLayout* GetKeptPanel() const { return m_panel ? &*m_panel : nullptr; }

 private:
  // Retired 1070: module inputs and outputs from the stored pins.
  void LoadPins(CArchive& ar, int fileVersion);

  int m_retiredTypeId;
  // Old value controls (108, 110, 111): the position to the drag accumulator, then every
  // sample-and-hold of the module samples again.
  void ConvertValueControl();

  // The stored values of the old value controls (108, 110, 111).
  float m_first = 0.0f;
  float m_second = 0.0f;
  Gdiplus::PointF m_position;
  std::optional<wb::PanelLayout> m_panel;
};
