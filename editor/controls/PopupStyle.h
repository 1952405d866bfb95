// The connector pop-up's style values. The built-in UI style gives none for them, so a style
// without a value falls back to the pop-up's own light look (one table, PopupStyle.cpp).
#pragma once

#include "platform/gdiplus/GdiplusTypes.h"

// The colour of a ColorIOModifier... UI style entry.
Gdiplus::ARGB ConnectorPopupColour(int uiStyleId);
// The command buttons' side in pixels (IntIOModifierModifierBtnSize, truncated).
int ConnectorPopupButtonSize();
