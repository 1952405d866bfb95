// CGOToolboxItem: one entry of the toolbox list and of the quick selector: a component kind, held
// as a ready-made component of that kind (the prototype), or a module file, held as its
// CModuleFileEntry. It keeps what the toolbox records of it (favourite, last use, insert count)
// and the score of the current search.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/CString.h"
#include "editor/controls/EditorIcons.h"
#include "editor/controls/GOButton.h"
#include "editor/items/ToolboxItemKey.h"

class CInst;
class CModuleFileEntry;
class CPrimitiveSymbol;
class CToolbox;

class CGOToolboxItem;

// The star of a row: checked while the row is a favourite (only the toolbox changes that).
class CGOToolboxItemFavoriteBtn : public CGOButton {
 public:
  explicit CGOToolboxItemFavoriteBtn(CGOToolboxItem* item) : m_item(item), m_star(Gdiplus::RectF()) {}
  int GetId() const override { return 506; }
  bool IsChecked() const override;
  // Throws std::runtime_error("Not allowed").
  bool SetChecked(bool on) override;
  bool SetRect(const Gdiplus::RectF& rect) override;
  void Draw(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF offset) override;

 private:
  CGOToolboxItem* m_item;
  CGOIconFavorite m_star;
};

// The tag button at the right end of a row's tags.
class CGOToolboxItemAddTagBtn : public CGOButton {
 public:
  explicit CGOToolboxItemAddTagBtn(CGOToolboxItem* item) : m_item(item), m_tag(Gdiplus::RectF()) {}
  int GetId() const override { return 508; }
  bool SetRect(const Gdiplus::RectF& rect) override;
  void Draw(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF offset) override;

 private:
  CGOToolboxItem* m_item;
  CGOIconTag m_tag;
};

class CGOToolboxItem : public CGOButton {
 public:
  // The item owns the prototype or entry unless borrowed (the quick selector's copies).
  CGOToolboxItem(CToolbox* owner, CInst* prototype, bool borrowed);
  CGOToolboxItem(CToolbox* owner, CModuleFileEntry* entry, bool borrowed);
  ~CGOToolboxItem() override;

  int GetId() const override { return 504; }
  void Draw(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin) override;
  bool IsChecked() const override { return GetSelectionMark() > 0; }
  // Places the parts in the row: a picture on top when the row shows one, then the text line of
  // star, label, shortcut and tags; the insert counter over the whole row. Always true.
  bool SetRect(const Gdiplus::RectF& rect) override;
  // The star, then the tag button; else the row itself.
  CGraphicsObj* HitTest(Gdiplus::PointF point) override;

  // --- the row ---
  // Measures the parts and sets the rectangle: 21 pixels high without picture; with a picture
  // scale above 0 and a size, the picture's height (scaled down to fit the width) plus 30.
  void Layout(Gdiplus::Graphics* measuring, Gdiplus::PointF position, float width, float pictureScale);
  // Compact rows (the quick selector) show no star, tags, shortcut or counter.
  void SetCompact(bool compact);
  // The size of the kind's body or the module at zoom 1; (0, 0) without either.
  Gdiplus::SizeF GetPictureSize();
  bool ShowsPicture() const { return !m_noPicture; }
  const Gdiplus::RectF& GetPictureRect() const { return m_pictureRect; }
  const Gdiplus::RectF& GetLabelRect() const { return m_labelRect; }
  const Gdiplus::RectF& GetTagsRect() const { return m_tagsRect; }
  CGOToolboxItemFavoriteBtn& GetFavoriteButton() { return m_favoriteBtn; }
  CGOToolboxItemAddTagBtn& GetAddTagButton() { return m_addTagBtn; }
  // The text of the first quick shortcut bound to the row's key; empty without one.
  CString GetShortcutText() const;
  const Gdiplus::RectF& GetShortcutRect() const { return m_shortcutRect; }
  // The label as drawn: the name, or its longest prefix with "..." that fitted.
  CString GetLabelText() const;
  // Measures the label as the layout does: the longest candidate within the maximum size.
  Gdiplus::SizeF MeasureLabel(Gdiplus::Graphics* measuring, Gdiplus::SizeF maximum);
  bool IsHighlighted() const { return IsChecked() || m_hover; }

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
  // The row's parts.
  CGOToolboxItemFavoriteBtn m_favoriteBtn{this};
  CGOToolboxItemAddTagBtn m_addTagBtn{this};
  Gdiplus::RectF m_pictureRect, m_labelRect, m_tagsRect, m_markerRect, m_shortcutRect;
  Gdiplus::SizeF m_shortcutSize;
  bool m_shortcutVisible = true;
  bool m_pictureVisible = false, m_tagsVisible = true, m_counterVisible = true, m_marker = false;
  bool m_noPicture = true;
  Gdiplus::SizeF m_labelSize;
  int m_labelCut = -1;
  Gdiplus::SizeF m_pictureSize{-999, -999};
  // What the prototype paints, in grid units where its rectangle at zoom 1 lies; measured on first
  // draw (width below 0 until then).
  Gdiplus::RectF m_paintedBounds{0, 0, -1, -1};
  Gdiplus::RectF PaintedBounds();
};

// Whether a descriptor's flag word lets its kind be listed with these switches.
bool KindFlagsPassDeviceFilter(unsigned flags, const CGOToolboxItem::DeviceSwitches& switches);
