// CGOToolboxItem: one entry of the toolbox list and of the quick selector: a component kind, held
// as a ready-made component of that kind (the prototype), or a module file, held as its
// CModuleFileEntry. It keeps what the toolbox records of it (favourite, last use, insert count)
// and the score of the current search.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/CString.h"
#include "toolbox/GOButton.h"
#include "toolbox/ToolboxItemKey.h"

class CInst;
class CModuleFileEntry;
class CPrimitiveSymbol;
class CToolbox;

class CGOToolboxItem : public CGOButton {
 public:
  // The item owns the prototype or entry unless borrowed (the quick selector's copies).
  CGOToolboxItem(CToolbox* owner, CInst* prototype, bool borrowed);
  CGOToolboxItem(CToolbox* owner, CModuleFileEntry* entry, bool borrowed);
  ~CGOToolboxItem() override;

  int GetId() const override { return 504; }
  void Draw(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin) override;
  bool IsChecked() const override { return GetSelectionMark() > 0; }

  CToolbox* GetOwner() const { return m_owner; }
  CModuleFileEntry* GetEntry() const { return m_entry; }
  CInst* GetPrototype() const { return m_prototype; }
  const CPrimitiveSymbol* GetSymbol() const;

  // The entry's name, else the prototype's name, else the kind descriptor's name.
  CString GetName() const;
  // The entry's name, else the kind descriptor's name, else the prototype's name.
  CString GetKindName() const;
  CString GetDescription() const;
  CString GetHelpText() const;
  std::vector<CString> GetTags() const;
  void SetTags(const std::vector<CString>& tags);
  bool HasTag(const CString& tag) const;
  bool HasKindFlag(unsigned mask) const;
  bool HasPanel() const;
  CToolboxItemKey GetKey() const;
  // With an owner: the owner's list mark when this row is its selected row, else 0; without one,
  // 1 while checked.
  unsigned GetSelectionMark() const;

  bool IsFavorite() const { return m_favorite; }
  void SetFavorite(bool on) { m_favorite = on; }
  std::int64_t GetLastUse() const { return m_lastUse; }
  void SetLastUse(std::int64_t t) { m_lastUse = t; }
  std::uint64_t GetInsertCount() const { return m_insertCount; }
  void SetInsertCount(std::uint64_t n) { m_insertCount = n; }
  int GetScore() const { return m_score; }
  void SetScore(int score) { m_score = score; }

  // The component kinds' device switches; a module-file row always passes.
  struct DeviceSwitches {
    bool experimental = false, dmx = false, kestrix = false, iRacing = false, labJack = false,
         measurementComputing = false, netvox = false, owl = false, phidgets = false, wii = false, xbox = false,
         ximea = false;
  };
  bool PassesDeviceFilter(const DeviceSwitches& switches) const;

 private:
  CToolbox* m_owner;
  CModuleFileEntry* m_entry = nullptr;
  CInst* m_prototype = nullptr;
  bool m_borrowed;
  bool m_favorite = false;
  std::int64_t m_lastUse = -1;
  std::uint64_t m_insertCount = 0;
  int m_score = 0;
};

// Whether a descriptor's flag word lets its kind be listed with these switches.
bool KindFlagsPassDeviceFilter(unsigned flags, const CGOToolboxItem::DeviceSwitches& switches);
