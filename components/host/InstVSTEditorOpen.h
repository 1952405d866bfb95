// CInstVSTEditorOpen (TypeIds::VSTEditorOpen): whether the host shows the plug-in's editor. Output 0
// (Boolean) answers the engine's editor-open flag and sends when the host opens or closes the
// editor (CSynth::SetEditorOpen), and once after loading in a plug-in.
#pragma once

#include "model/Inst.h"

class CInstVSTEditorOpen : public CInst {
 public:
  CInstVSTEditorOpen(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstVSTEditorOpen() override;

  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  void AfterLoad() override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
};
