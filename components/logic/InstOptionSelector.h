// CInstOptionSelector: the base of the components that show a vertical list of named options on
// their body and let the user pick one (single choice) or any number of them (multiple choice)
// with the mouse. The selection is saved with the component and re-applied after loading through
// the virtual SelectOption, so that a kind can attach an action to selecting and deselecting (the
// MIDI device selectors claim and release device slots). Kinds fill the option list; the base
// owns the selection, the size, the drawing of the list, the clicks and the record.
//
// Geometry, in grid units from the component's position: option row i spans x from m to
// m + width - 2.5 (m = 0.5 with the narrow left margin, 2 without, leaving room for inputs) and
// y from 2.2 + 2i to 2.2 + 2i + 1.6. The body is max(5, 2 * options + 3) high (GetHeight) and the
// outputs sit at x = width.
#pragma once

#include <functional>
#include <vector>

#include "look/GdiplusNames.h"
#include "model/Inst.h"
#include "platform/CString.h"

class CInstOptionSelector : public CInst {
 public:
  CInstOptionSelector(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine = nullptr);

  // --- selection; kinds override the first four ---
  // Single choice: the selected index becomes index (any value). Multiple choice: a negative
  // index, or one at or beyond kMaxOptionIndex, is ignored; an index beyond the flags grows them.
  // notify is set when the user picked the option (a click), clear when a load or a re-apply
  // restores it.
  virtual void SelectOption(int index, bool notify);
  // Single choice: no selection, whatever the index. Multiple choice: the option's flag is
  // cleared (an index outside the flags changes nothing).
  virtual void DeselectOption(int index);
  // A disabled option cannot be picked by a click or restored by a load; it is drawn disabled.
  virtual bool IsOptionDisabled(int) { return false; }
  // What the body shows without options.
  virtual CString GetEmptyText() { return "<no options>"; }
  // The body's height in grid units: max(5, 2 * options + 3).
  virtual int GetHeight();

  bool IsSelected(int index) const;
  // The base's select and deselect, without the kind's action.
  void SetSelected(int index);
  void ClearSelected(int index);
  // Deselects a selected option; otherwise selects it unless it is disabled.
  void ToggleOption(int index, bool notify);
  // Each selected option is cleared and toggled again, so that the kind's SelectOption runs for
  // it (single choice with nothing selected: DeselectOption(-1)). Kinds call it when they join
  // the engine, so that a saved selection opens its devices again.
  void ReapplySelection();
  int GetSelectedCount() const;
  // The selected index (single choice), the lowest selected (multiple choice), else -1.
  int GetFirstSelected() const;
  std::vector<int> GetSelectedIndexes() const;
  bool IsSingleChoice() const { return m_singleChoice; }

  const std::vector<CString>& GetOptions() const { return m_options; }
  int GetOptionCount() const { return static_cast<int>(m_options.size()); }
  float GetWidth() const { return m_width; }
  float GetStoredHeight() const { return m_height; }
  int GetStyleBase() const { return m_styleBase; }

  // --- geometry, grid units relative to the component ---
  Gdiplus::RectF RowRect(int index) const;
  // The bounding rectangle of all rows (empty without options).
  Gdiplus::RectF RowsBounds() const;
  // Where option i's text goes, selected or not; and the empty-list text.
  Gdiplus::RectF TextRect(int index, bool selected) const;
  Gdiplus::RectF EmptyTextRect() const;
  // The row under a point, else -1.
  int OptionAt(float x, float y) const;
  // The option area that RedrawOptions repaints, in window units at the zoom (the component's
  // rectangle with its margins cut off, one grid unit less high than the body).
  Gdiplus::RectF OptionAreaRect(float zoom);
  // The text as it fits a rectangle of that width: whole when it measures narrower than
  // width - 0.25, else its longest prefix that does so followed by "...", else "...".
  static CString FitText(const CString& text, float width, const std::function<float(const CString&)>& measure);

  // Repaints the option area now when the component is in the module open in the editor.
  void RedrawOptions();
  // The options or their texts changed: repaints the window (the height may have changed).
  void Relayout();
  // Whether the module is the component's parent or a module above it.
  bool IsDescendantOf(const CInstCustom* module) const;

  // --- CInst ---
  // f32 width, f32 height; then single choice i32 selected index, multiple choice i32 count and
  // that many i32 indexes in ascending order. Files before version 13 hold nothing.
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  // The width becomes the requested width - 2, at least 6, rounded; the outputs follow.
  bool Resize(Gdiplus::SizeF size) override;
  bool IsResizable() override { return true; }
  Gdiplus::RectF GetRect(float zoom) override;
  Gdiplus::RectF GetLabelRect(Gdiplus::PointF position) override;
  void GetOutline(Gdiplus::GraphicsPath* path, Gdiplus::PointF position, float zoom) override;
  void DrawBody(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, const Gdiplus::RectF* clip,
                int flags) override;
  void DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) override;
  // A left press on a row toggles that option (a disabled one is not selected), then the
  // window is repainted.
  void OnMouse(CGuiMouseEvent* event) override;
  // Item -1 inside the rows' bounding rectangle, else none.
  CMousePositionInfo* GetItemAt(Gdiplus::PointF point) override;

  // Indexes a multiple-choice selection keeps flags for: a damaged record's index must not grow
  // the flags to gigabytes.
  static constexpr int kMaxOptionIndex = 65536;

 protected:
  void SetOptions(std::vector<CString> options) { m_options = std::move(options); }
  void SetSingleChoice(bool single) { m_singleChoice = single; }
  void SetNarrowMargin(bool narrow) { m_narrowMargin = narrow; }
  void SetTextInset(float inset) { m_textInset = inset; }
  void SetStyleBase(int base) { m_styleBase = base; }
  // A single choice that the file holds stays in the file while the option cannot be taken here
  // (a device this machine lacks or cannot open) until the user chooses again.
  void KeepStoredChoice() { m_keepsStoredChoice = true; }
  // Every output to x = width, keeping its row.
  void PlaceOutputs();

 private:
  float LeftMargin() const { return m_narrowMargin ? 0.5f : 2.0f; }

  float m_width = 12.0f;
  float m_height = 8.0f;
  std::vector<CString> m_options;
  std::vector<BYTE> m_flags;  // multiple choice; may be shorter than the options
  int m_selected = -1;        // single choice
  bool m_keepsStoredChoice = false;
  int m_storedChoice = -1;    // the choice read from the file, while the user made none since
  bool m_narrowMargin = true;
  bool m_singleChoice = true;
  float m_textInset = 0.0f;
  CMousePositionInfo m_itemAt;
  int m_styleBase;
};
