// CWirelessNamed: a wireless input or output (Wireless) named by the text on its name input rather
// than by its label. It keeps the name itself; its record is the name, then the base's record.
#pragma once

#include "model/InstWireless.h"
#include "platform/Archive.h"

template <class Wireless>
class CWirelessNamed : public Wireless {
 public:
  using Wireless::Wireless;
  CString GetWirelessName() override { return m_name; }
  void SetWirelessName(const CString& name) override { m_name = name; }
  void LoadData(CArchive& ar, int fileVersion) override {
    ar >> m_name;
    Wireless::LoadData(ar, fileVersion);
  }
  void SaveData(CArchive& ar) override {
    ar << m_name;
    Wireless::SaveData(ar);
  }

 protected:
  CString m_name;
};
