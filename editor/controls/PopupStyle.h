// The connector pop-up's window colours and command button size. The built-in UI style gives none
// for them, so a style without a value falls back to the pop-up's own light look (one table,
// PopupStyle.cpp); the buttons' own colours have built-in values.
#pragma once

#include "platform/gdiplus/GdiplusTypes.h"

// The colour of a ColorIOModifier... UI style entry.
Gdiplus::ARGB ConnectorPopupColour(int uiStyleId);
// The command buttons' side in pixels (IntIOModifierModifierBtnSize, truncated).
int ConnectorPopupButtonSize();
