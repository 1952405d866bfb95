#include "catalogue/ConnectorSymbol.h"

#include "catalogue/ConnectorTypes.h"

CGOConnectorSymbol::CGOConnectorSymbol(int type, const CString& name)
    : CGraphicsObj(Gdiplus::RectF(-1, -1, 2, 2)), m_type(type), m_name(name) {
  const wb::ConnectorTypeInfo* info = wb::FindConnectorTypeInfo(type);
  if (!info || info->backgroundColourId == 0) return;  // 0, 41 and unknown numbers draw nothing
  m_shape = info->shape;
  const int background = info->backgroundColourId;
  const int link = info->linkColourId;
  m_colourIds[Background] = background;
  m_colourIds[Border] = background + 45;
  m_colourIds[Icon] = background + 90;
  m_colourIds[Shadow] = background + 135;
  m_colourIds[Link] = link;
  m_colourIds[LinkHighlight] = link + 45;
  m_colourIds[LinkContrast] = link + 90;
}

void CGOConnectorSymbol::Draw(Gdiplus::Graphics*, float, Gdiplus::PointF) {
  // LATER(drawing): body, border and glyph of the type on GDI+.
}
