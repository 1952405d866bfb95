// CInstDeprecated: the placeholder for retired component kinds. It is a module (TypeIds::Custom)
// built from the "MODULE" resource that the retired id selects; on Load it reads the common component
// record and consumes the retired kind's own data (handing it, for some ids, to a component of
// its body), so that the rest of the file reads on. It saves as an ordinary module: old files are
// upgraded on their next save.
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

 private:
  // Retired 1070: module inputs and outputs from the stored pins.
  void LoadPins(CArchive& ar, int fileVersion);

  int m_retiredTypeId;
  // The stored values of the old value controls (108, 110, 111).
  float m_first = 0.0f;
  float m_second = 0.0f;
};
