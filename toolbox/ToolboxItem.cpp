/*
 * Answers what the list, the search and the drawing ask about one toolbox row, from whichever of
 * two sources the row holds: a module file's entry or a prototype component. Where both sources
 * can answer, the entry is asked first, then the prototype or its kind's symbol; a row with
 * neither gives empty values. Selection is not stored here for a row with an owner: it is worked
 * out from the toolbox's selected item and mark.
 */
#include "toolbox/ToolboxItem.h"

#include <algorithm>

#include "catalogue/PrimitiveSymbol.h"
#include "model/Inst.h"
#include "toolbox/ModuleFileEntry.h"
#include "toolbox/Toolbox.h"
#include "toolbox/ToolboxSdk.h"
#include "catalogue/TypeIdNames.h"

CGOToolboxItem::CGOToolboxItem(CToolbox* owner, CInst* prototype, bool borrowed)
    : m_owner(owner), m_prototype(prototype), m_borrowed(borrowed) {}

CGOToolboxItem::CGOToolboxItem(CToolbox* owner, CModuleFileEntry* entry, bool borrowed)
    : m_owner(owner), m_entry(entry), m_borrowed(borrowed) {}

// Each constructor sets one pointer and leaves the other null, so at most one delete has an
// effect. A borrowed item must not outlive the real owner of its pointer.
CGOToolboxItem::~CGOToolboxItem() {
  if (m_borrowed) return;
  delete m_entry;
  delete m_prototype;
}


const CPrimitiveSymbol* CGOToolboxItem::GetSymbol() const { return m_prototype ? m_prototype->GetSymbol() : nullptr; }

CString CGOToolboxItem::GetName() const {
  if (m_entry) return m_entry->GetName();
  if (!m_prototype) return CString();
  CString name = m_prototype->GetName();
  if (name.IsEmpty())
    if (const CPrimitiveSymbol* symbol = GetSymbol()) name = symbol->GetName();
  return name;
}

CString CGOToolboxItem::GetKindName() const {
  if (m_entry) return m_entry->GetName();
  if (!m_prototype) return CString();
  const CPrimitiveSymbol* symbol = GetSymbol();
  return symbol ? symbol->GetName() : m_prototype->GetName();
}

CString CGOToolboxItem::GetDescription() const { return m_prototype ? m_prototype->GetDescription() : CString(); }

CString CGOToolboxItem::GetHelpText() const { return m_entry ? m_entry->GetHelpText() : CString(); }

std::vector<CString> CGOToolboxItem::GetTags() const {
  if (m_entry) return m_entry->GetTags();
  if (const CPrimitiveSymbol* symbol = GetSymbol()) return symbol->GetTags();
  return {};
}

void CGOToolboxItem::SetTags(const std::vector<CString>& tags) {
  if (m_entry) {
    m_entry->GetTags() = tags;
  } else if (const CPrimitiveSymbol* symbol = GetSymbol()) {
    // The descriptor table is shared, but its tags are the toolbox's to keep (UI thread only).
    GetPrimitiveSymbol(symbol->GetId())->GetTags() = tags;
  }
}

bool CGOToolboxItem::HasTag(const CString& tag) const {
  if (m_entry) {
    const auto& tags = m_entry->GetTags();
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
  }
  const CPrimitiveSymbol* symbol = GetSymbol();
  return symbol && symbol->HasTag(tag);
}

bool CGOToolboxItem::HasKindFlag(unsigned mask) const {
  // A module-file row has no flags, so it answers false for any mask.
  const CPrimitiveSymbol* symbol = m_entry ? nullptr : GetSymbol();
  return symbol && (symbol->GetFlags() & mask) != 0;
}

bool CGOToolboxItem::HasPanel() const { return m_entry && m_entry->HasPanel(); }

CToolboxItemKey CGOToolboxItem::GetKey() const {
  // Module files have no kind id: -1 stands in its place and the location tells them apart.
  if (m_entry) return CToolboxItemKey(-1, m_entry->GetLocation());
  if (!m_prototype) return CToolboxItemKey();
  // The SDK component's key names the library it wraps.
  if (m_prototype->GetTypeId() == TypeIds::Sdk) return CToolboxItemKey(TypeIds::Sdk, SdkLibraryLocationOf(m_prototype));
  return CToolboxItemKey::ForKind(m_prototype->GetTypeId());
}

unsigned CGOToolboxItem::GetSelectionMark() const {
  if (!m_owner) return m_checked ? 1 : 0;
  return m_owner->GetSelectedItem() == this ? m_owner->GetSelectionMark() : 0;
}

// Two steps: the kind must be listed at all, then no device switch may rule it out. A kind with
// only FlagExperimental needs s.experimental, while one that also has FlagListed passes without
// it.
bool KindFlagsPassDeviceFilter(unsigned flags, const CGOToolboxItem::DeviceSwitches& s) {
  using F = CPrimitiveSymbol;
  const bool listed = (flags & (F::FlagListed | F::FlagSdkModule)) != 0 ||
                      ((flags & F::FlagExperimental) && s.experimental);
  if (!listed) return false;
  const struct {
    unsigned bit;
    bool on;
  } devices[] = {{F::FlagDmx, s.dmx},           {F::FlagKestrix, s.kestrix},
                 {F::FlagIRacing, s.iRacing},   {F::FlagLabJack, s.labJack},
                 {F::FlagMeasurementComputing, s.measurementComputing},
                 {F::FlagNetvox, s.netvox},     {F::FlagOwl, s.owl},
                 {F::FlagPhidgets, s.phidgets}, {F::FlagWii, s.wii},
                 {F::FlagXBox, s.xbox},         {F::FlagXimea, s.ximea}};
  // A kind with several device bits needs all their switches on: FlagListed, FlagDmx and FlagWii
  // with only s.dmx on gives false.
  for (const auto& d : devices)
    if ((flags & d.bit) && !d.on) return false;
  return true;
}

bool CGOToolboxItem::PassesDeviceFilter(const DeviceSwitches& switches) const {
  if (m_entry) return true;
  const CPrimitiveSymbol* symbol = GetSymbol();
  return symbol && KindFlagsPassDeviceFilter(symbol->GetFlags(), switches);
}
