// A schematic's surroundings. CInstPluginFolder (TypeIds::PluginFolder): the plug-in's folder (in
// the editor input 0, else the export folder setting). CInstSystemFolders
// (TypeIds::SystemFolders): the documents and application-data folders and one by shell folder
// id. CInstSystemTime (TypeIds::SystemTime): the local time, read again on a trigger and saved.
// CInstSetSampleRate (TypeIds::SetSampleRate): asks the engine for a sample rate (1000..192000)
// and fires when it was not applied as asked. CInstWebURL (TypeIds::WebURL): opens an http or
// https address in the browser; any other text is refused. CInstQuitExe (TypeIds::QuitExe):
// quits a standalone program; the plug-in has none, so it does nothing there.
#pragma once

#include "model/Inst.h"

// The folder kinds: their outputs give folders, read when asked. After loading every output
// fires; a trigger at an input fires the triggered output (the one whose folder the inputs set).
class CInstFolders : public CInst {
 public:
  CInstFolders(int typeId, CInstCustom* parent, Gdiplus::PointF position, int triggeredOutput);
  void AfterLoad() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;

 private:
  int m_triggeredOutput;
};

class CInstPluginFolder : public CInstFolders {
 public:
  CInstPluginFolder(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstFolders(typeId, parent, position, 0) {}
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
};

class CInstSystemFolders : public CInstFolders {
 public:
  CInstSystemFolders(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstFolders(typeId, parent, position, 2) {}
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
};

class CInstSystemTime : public CInst {
 public:
  CInstSystemTime(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  // Eight u16: day of week, day, month, year, hour, minute, second, milliseconds.
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

 private:
  void ReadClock();
  WORD m_fields[8] = {};
};

class CInstSetSampleRate : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
};

class CInstWebURL : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool IsInputLinked(int) override { return false; }
};

class CInstQuitExe : public CInst {
 public:
  using CInst::CInst;
};
