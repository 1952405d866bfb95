// CGOConnectorSymbol: the figure of one connector type, shared by every connector of that type
// in the process. It knows the type's name, the shape of its body and the seven theme colour
// ids from which the connector and the links of that type take their colours.
#pragma once

#include "look/GraphicsObj.h"
#include "platform/CString.h"

class CGOConnectorSymbol : public CGraphicsObj {
 public:
  enum Shape { Circle = 0, LobedCircle = 1, HalfRound = 2, Rectangle = 3, DoubleRectangle = 4, NoShape = 5 };
  // The seven theme colour ids, in this order.
  enum ColourRole { Background, Border, Shadow, Icon, Link, LinkHighlight, LinkContrast, ColourRoleCount };

  CGOConnectorSymbol(int type, const CString& name);

  int GetId() const override { return 1000; }
  // The body in the Background colour with a Border outline, then the type's glyph.
  void Draw(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin) override;
  // The shadow of the body, drawn before any body (nothing when the theme's shadow offsets are
  // both 0, the symbol is invisible or draws no shape).
  void FillShape(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin);
  // Adds the body (or its shadow, grown by 0.15 and moved by the theme's offsets) in pixels;
  // false when no path was built.
  bool BuildShapePath(Gdiplus::GraphicsPath* path, int shape, float zoom, Gdiplus::PointF origin, bool shadow) const;
  // The colour of a link of this type: Link at t <= 0 blending to LinkHighlight at t >= 1
  // (GetColourAt), or to LinkContrast (GetColourAt2).
  Gdiplus::ARGB GetColourAt(float t) const;
  Gdiplus::ARGB GetColourAt2(float t) const;
  // The theme colour of a role, read now (0 for id 0).
  Gdiplus::ARGB GetColour(ColourRole role) const;

  int GetType() const { return m_type; }
  const CString& GetName() const { return m_name; }
  int GetShape() const { return m_shape; }
  // The theme (schematic style) entry of a colour role; 0 stands for transparent black.
  int GetColourId(ColourRole role) const { return m_colourIds[role]; }

 private:
  int m_type;
  CString m_name;
  int m_shape = NoShape;
  int m_colourIds[ColourRoleCount] = {};
};

// The table of 53 symbols by type number (one for each row of the connector-type table), built
// on first use (thread-safe), read-only after.
CGOConnectorSymbol* const* GetConnectorTypeSymbols();
// The symbol of a type; null outside 0..52 and for numbers without an entry.
CGOConnectorSymbol* GetConnectorTypeSymbol(int type);
// Library shut-down: deletes every symbol and empties the table.
void FreeConnectorTypeSymbols();
