// The module container: components and links, removal and insertion for undo, and the module
// contents record.
#include "model/ModuleContents.h"

#include <algorithm>
#include <stdexcept>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIds.h"
#include "engine/RedrawQueue.h"
#include "engine/EnginePhases.h"
#include "model/Connector.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/Link.h"
#include "model/LoadProgress.h"
#include "platform/Archive.h"

namespace {

bool ModuleContentsStopFlagSet(const CSynth* synth) {
  return synth && PhasesOf(*synth).IsLoadStopped();
}

// A component that export mode writes as an empty slot: a module marked excluded from export.
bool IsExcludedModule(CInst* component) {
  return component && component->IsInstCustom() &&
         static_cast<const CInstCustom*>(component)->IsExcludedFromExport();
}


}  // namespace

CModuleContents::~CModuleContents() {
  // Deleting a component deletes its connectors and so their links (which leave this list).
  // A component being deleted may still look at the list, so each leaves it before it goes.
  while (!m_components.empty()) {
    CInst* component = m_components.front();
    m_components.erase(m_components.begin());
    // A Ruby component is deleted too: its destructor detaches the script object that stands for
    // it, so scripts that keep that object reach nothing (CInstRubyEdit::~CInstRubyEdit).
    delete component;
  }
  while (!m_links.empty()) m_links.back()->Delete();
}

void CModuleContents::AddComponent(CInst* component) {
  component->SetIndex(static_cast<short>(m_components.size()));
  m_components.push_back(component);
}

void CModuleContents::AddLink(CLink* link) { m_links.push_back(link); }

void CModuleContents::InsertLink(CLink* link, int index) {
  if (index >= 0 && index < static_cast<int>(m_links.size()))
    m_links.insert(m_links.begin() + index, link);
  else
    m_links.push_back(link);
}

int CModuleContents::RemoveLink(CLink* link) {
  auto it = std::find(m_links.begin(), m_links.end(), link);
  if (it == m_links.end()) return -1;
  const int at = static_cast<int>(it - m_links.begin());
  m_links.erase(it);
  return at;
}

bool CModuleContents::HasLink(const CLink* link) const {
  return std::find(m_links.begin(), m_links.end(), link) != m_links.end();
}

void CModuleContents::Renumber() {
  for (size_t i = 0; i < m_components.size(); ++i)
    if (m_components[i]) m_components[i]->SetIndex(static_cast<short>(i));
}

void CModuleContents::RemoveComponent(CInst* component) {
  auto it = std::find(m_components.begin(), m_components.end(), component);
  if (it != m_components.end()) m_components.erase(it);
  component->RemoveFromSchematic();
  if (m_owner && m_owner->GetSynth()) RedrawsOf(*m_owner->GetSynth()).ForgetComponent({component});
  Renumber();
}

void CModuleContents::InsertComponent(CInst* component) {
  const int index = component->GetIndex();
  if (index >= 0 && index < static_cast<int>(m_components.size()))
    m_components.insert(m_components.begin() + index, component);
  else
    m_components.push_back(component);
  component->ReturnToSchematic();
  Renumber();
}

// --- the contents record ---
// count (byte; 255 and, from file version 107, a u16), the slots (an i16 type id, -1 for an empty
// slot, else the component's record), the link count (byte before version 78, else u16), the links.

void CModuleContents::Load(CArchive& ar, int fileVersion) {
  CSynth* synth = m_owner ? m_owner->GetSynth() : nullptr;
  BYTE shortCount = 0;
  ar >> shortCount;
  int count = shortCount;
  if (shortCount == 255 && fileVersion >= 107) {
    WORD longCount = 0;
    ar >> longCount;
    count = static_cast<short>(longCount);  // stored files hold it as a signed slot number
  }
  bool anyEmpty = false;
  for (int i = 0; i < count; ++i) {
    short typeId = 0;
    ar >> typeId;
    if (typeId == -1) {
      anyEmpty = true;
      m_components.push_back(nullptr);
      continue;
    }
    const float origin[2] = {0.0f, 0.0f};
    CInst* component = CreateComponent(typeId, m_owner, origin);
    if (!component) throw std::runtime_error(wb::TypeIdNotFoundText(typeId).str());
    // In the container before its record is read, so that a failing record is freed with it.
    component->SetIndex(static_cast<short>(i));
    m_components.push_back(component);
    component->Load(ar, fileVersion);
    if (ModuleContentsStopFlagSet(synth)) {
      std::erase(m_components, nullptr);
      Renumber();
      return;
    }
  }

  int linkCount = 0;
  if (fileVersion < 78) {
    BYTE n = 0;
    ar >> n;
    linkCount = n;
  } else {
    WORD n = 0;
    ar >> n;
    linkCount = n;
  }
  for (int k = 0; k < linkCount; ++k) {
    CLink* link = new CLink(m_owner);
    try {
      link->Load(ar, fileVersion);
    } catch (...) {
      link->Delete();
      throw;
    }
    if (link->GetOutput() && link->GetInput())
      m_links.push_back(link);
    else
      link->Delete();
  }

  if (anyEmpty) {
    std::erase(m_components, nullptr);
    Renumber();
  }
}

void CModuleContents::Save(CArchive& ar) {
  const int count = static_cast<int>(m_components.size());
  // Readers take the count, and links their slot numbers, as signed 16-bit numbers: a module
  // beyond that is refused rather than written in a form that reads back wrong.
  if (count > kMaxComponents)
    throw std::runtime_error(FormatString("Schematic Save: module \"%s\" holds %d components; at most %d can be saved",
                                          m_owner ? m_owner->GetLabel().GetString() : "", count, kMaxComponents)
                                 .str());
  CSynth* synth = m_owner ? m_owner->GetSynth() : nullptr;
  const bool exporting = synth && PhasesOf(*synth).IsExportExclusion();
  if (count < 255) {
    ar << static_cast<BYTE>(count);
  } else {
    ar << static_cast<BYTE>(255) << static_cast<WORD>(count);
  }
  bool anyEmpty = false;
  for (CInst* component : m_components) {
    if (exporting && IsExcludedModule(component)) {
      ar << static_cast<short>(-1);
      anyEmpty = true;
    } else {
      component->Save(ar);
    }
  }
  if (!anyEmpty) {
    ar << static_cast<WORD>(m_links.size());
    for (CLink* link : m_links) link->Save(ar);
    return;
  }
  std::vector<CLink*> kept;
  for (CLink* link : m_links)
    if (!link->IsExcludedFromExport()) kept.push_back(link);
  ar << static_cast<WORD>(kept.size());
  for (CLink* link : kept) link->Save(ar);
}
