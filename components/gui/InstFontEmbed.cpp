// The font-embed component.
#include "components/gui/InstFontEmbed.h"

#include "components/generic/StoredPaths.h"
#include "engine/EmbeddedFonts.h"
#include "model/Connector.h"
#include "platform/Archive.h"
#include "platform/RunMode.h"

CInstFontEmbed::CInstFontEmbed(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {
  AddToParentRegisterList();
}

void CInstFontEmbed::Register(CInst*) {
  if (m_synth) RebuildEmbeddedFonts(*m_synth);
}

void CInstFontEmbed::Unregister(CInst*) {
  // Unlike Register, this passes the component itself to the rebuild, since it is on its way out.
  if (m_synth) RebuildEmbeddedFonts(*m_synth, this);
}

void CInstFontEmbed::L2R_TriggerId(DWORD, WORD inIndex) {
  if (inIndex != 1) return;
  if (RunMode() == 0 && m_synth) {
    RebuildEmbeddedFonts(*m_synth);  // tells this component itself
    // The rebuild ends in SetLoaded, which already sends output 0; going on would send it twice.
    return;
  }
  // With no engine in the editing environment nothing can be loaded, so the flag falls to false.
  // In the other run modes the saved flag is kept and only the trigger is sent.
  if (RunMode() == 0) m_loaded = false;
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(NewTriggerId());
}

bool CInstFontEmbed::R2L_GetBoolean(DWORD, WORD outIndex) { return outIndex == 0 && m_loaded; }

void CInstFontEmbed::LoadData(CArchive& ar, int) {
  BYTE loaded = 0;
  ar >> loaded;
  m_loaded = loaded != 0;
}

void CInstFontEmbed::SaveData(CArchive& ar) { ar << static_cast<BYTE>(m_loaded ? 1 : 0); }

std::vector<CString> CInstFontEmbed::GetFontFiles() {
  std::vector<CString> files;
  CConnectorIn* input = GetInput(0);
  const wb::StringArray* names = input ? input->GetStringArray(NewTriggerId()) : nullptr;
  if (!names) return files;
  // The list belongs to the source, so it is copied before the paths are resolved.
  const wb::StringArray copy = *names;
  for (const CString& name : copy) files.push_back(wb::ResolveStoredPath(*this, name));
  return files;
}

void CInstFontEmbed::SetLoaded(bool loaded) {
  // The flag is set before the trigger, so a receiver that pulls output 0 reads the new value.
  m_loaded = loaded;
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(NewTriggerId());
}
