// CInstPropertyValue: the base of the property components that hold one drawing value built from
// their inputs (the pen and the font). From file version 159 their record is the property record,
// then the value's own; older files hold none, and the value is built from the inputs once the
// schematic is loaded. Saving always writes the newer form.
#pragma once

#include "model/InstProperty.h"

class CInstPropertyValue : public CInstProperty {
 public:
  using CInstProperty::CInstProperty;
  void AfterLoad() override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

 protected:
  virtual void Rebuild(DWORD triggerId) = 0;
  virtual void LoadValue(CArchive& ar, int fileVersion) = 0;
  virtual void SaveValue(CArchive& ar) = 0;

 private:
  bool m_rebuildAfterLoad = false;
};
