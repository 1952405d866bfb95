// CInstSFZ (TypeIds::SFZ): reads the SFZ instrument named at input 0 when input 1 triggers and
// publishes it region by region on its Bus output: one array per opcode ("lokey", "hikey",
// "lovel", "hivel", "pitch_keycenter", "loopstart", "ampeg_release" ...; "sample" the full
// sample paths), one element per region in file order. Output 0 tells the status: 0 read, 1 the
// file cannot be read, 2 a sample name never ends in ".wav". The component loads no sample data
// and saves nothing of the instrument: it is empty after a schematic loads until triggered.
#pragma once

#include "components/media/audiofiles/SfzInstrument.h"
#include "model/Inst.h"

class CInstSFZ : public CInst {
 public:
  using CInst::CInst;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override { return m_arrays.status; }
  wb::FloatArray* R2L_BusGetFloatArray(const CString& name, DWORD triggerId, WORD outIndex) override {
    return m_arrays.FindFloats(name);
  }
  wb::IntArray* R2L_BusGetIntArray(const CString& name, DWORD triggerId, WORD outIndex) override {
    return m_arrays.FindInts(name);
  }
  wb::StringArray* R2L_BusGetStringArray(const CString& name, DWORD triggerId, WORD outIndex) override {
    return m_arrays.FindStrings(name);
  }
  const wb::sfz::CSfzArrays& GetArrays() const { return m_arrays; }

 private:
  CString m_path;
  wb::sfz::CSfzArrays m_arrays;
};
