// CInstFontEmbed (TypeIds::FontEmbed): names font files (input 0, one path a line, relative to the
// schematic's folder) that the schematic carries, so that its panels draw with them whether or
// not they are installed. In the editing environment the engine's font table is filled again from
// the files of every such component whenever one joins or leaves the schematic or takes a trigger
// at input 1 (RebuildEmbeddedFonts, engine/EmbeddedFonts.h); an export carries the files' bytes in its
// font table. Output 0 tells whether every file it names was loaded (false for none); the flag is
// saved, so an exported product shows it as it was when the schematic was exported.
#pragma once

#include <vector>

#include "engine/EmbeddedFonts.h"
#include "model/Inst.h"

class CInstFontEmbed : public CInst, public IFontFileSource {
 public:
  CInstFontEmbed(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

  // --- IFontFileSource ---
  std::vector<CString> GetFontFiles() override;
  // Keeps the flag and sends output 0 with a fresh id.
  void SetLoaded(bool loaded) override;

 private:
  bool m_loaded = false;
};
