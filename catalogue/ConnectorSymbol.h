// CGOConnectorSymbol: the figure of one connector type, shared by every connector of that type
// in the process. It knows the type's name, the shape of its body and the seven theme colour
// ids from which the connector and the links of that type take their colours.
#pragma once

#include "catalogue/GraphicsObj.h"
#include "platform/CString.h"

class CGOConnectorSymbol : public CGraphicsObj {
 public:
  enum Shape { Circle = 0, LobedCircle = 1, HalfRound = 2, Rectangle = 3, DoubleRectangle = 4, NoShape = 5 };
  // The seven theme colour ids, in this order.
  enum ColourRole { Background, Border, Shadow, Icon, Link, LinkHighlight, LinkContrast, ColourRoleCount };

  CGOConnectorSymbol(int type, const CString& name);

  int GetId() const override { return 1000; }
  void Draw(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin) override;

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
