/*
 * Takes the pop-up's colours and button size from the UI style table, and falls back to fixed
 * values here when the entry has none.
 */
#include "editor/controls/PopupStyle.h"

#include "look/StyleTable.h"
#include "look/UiStyleIds.h"

namespace {

struct CFallback {
  int id;
  Gdiplus::ARGB colour;
};

// What the pop-up draws with when the style gives nothing.
const CFallback kFallbacks[] = {
    {UiStyleIds::ColorIOModifierBackground, 0xFFF4F4F4},
    {UiStyleIds::ColorIOModifierBorder, 0xFF808080},
    {UiStyleIds::ColorIOModifierSeparator, 0xFFC8C8C8},
    {UiStyleIds::ColorIOModifierModifierBackground, 0xFFE4E4E4},
    {UiStyleIds::ColorIOModifierModifierBorder, 0xFFB4B4B4},
};
constexpr int kFallbackButtonSize = 16;

}  // namespace

Gdiplus::ARGB ConnectorPopupColour(int uiStyleId) {
  const CStyleEntry& entry = GetUiStyle(uiStyleId);
  if (entry.HasValue()) return entry.GetColour();
  for (const CFallback& f : kFallbacks)
    if (f.id == uiStyleId) return f.colour;
  // An id without a row in the table still gets an answer: whatever GetColour gives for an entry
  // that has no value.
  return entry.GetColour();
}

int ConnectorPopupButtonSize() {
  const CStyleEntry& entry = GetUiStyle(UiStyleIds::IntIOModifierModifierBtnSize);
  return entry.HasValue() ? static_cast<int>(entry.GetNumber()) : kFallbackButtonSize;
}
