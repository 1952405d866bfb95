// The drawing tables: how components, connectors and links draw. The model never draws itself.
// Its drawing operations (CInst::GetOutline, DrawBody, DrawConnectors, DrawLabel and the striped
// outlines; CConnectorBase::Draw and the link colours of a connector's type; CLink::Draw and its
// colours) call through these tables of functions, as the objects of Pure Data draw through the
// widget behaviour of their class:
//
//   - the drawing layer registers the standard tables (look/SchematicDrawing.h) before anything is
//     drawn: the start-up list does, and so does the drawing layer's picture of a module;
//   - a component kind that draws in its own way registers a component table of its own for its
//     type id (any entry it does not change can be the standard one, StandardInstDrawing); a kind
//     may also override the operations in its class, since components may include the drawing
//     layer.
//
// Until the drawing layer has registered, drawing draws nothing and colours are 0.
#pragma once

#include "platform/gdiplus/GdiplusTypes.h"

class CInst;
class CConnectorBase;
class CLink;

namespace wb {

// How the components of a kind draw; each entry is the operation of CInst of the same name.
struct InstDrawingTable {
  void (*getOutline)(CInst& inst, Gdiplus::GraphicsPath* path, Gdiplus::PointF position, float zoom);
  void (*drawBody)(CInst& inst, Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom,
                   const Gdiplus::RectF* clip, int flags);
  void (*drawConnectors)(CInst& inst, Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, bool highlight);
  void (*drawLabel)(CInst& inst, Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom);
  void (*drawSupersededOutline)(CInst& inst, Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom);
  void (*drawErrorOutline)(CInst& inst, Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom);
};

// How a connector draws (its type's symbol at a point, in grid units) and colours its links.
struct ConnectorDrawingTable {
  // The highlight pass draws the shadow of the type's symbol, the normal pass the symbol.
  void (*draw)(const CConnectorBase& connector, Gdiplus::Graphics* g, float zoom, Gdiplus::PointF at,
               bool highlight);
  // The type's link colour blended by t (0..1) toward its link highlight colour, or with
  // `contrast` toward its link contrast colour.
  Gdiplus::ARGB (*linkColour)(const CConnectorBase& connector, float t, bool contrast);
};

// How a link draws; each entry is the operation of CLink of the same name (colour: GetColor, or
// GetAccentColor with `accent`).
struct LinkDrawingTable {
  Gdiplus::ARGB (*colour)(const CLink& link, float t, bool accent);
  void (*draw)(CLink& link, Gdiplus::Graphics* g, float zoom, const Gdiplus::RectF* clip, bool dragging,
               Gdiplus::PointF dragPoint, float t);
};

// The standard tables (the tables live as long as the process); a null table keeps the one
// registered before.
void RegisterDrawing(const InstDrawingTable* inst, const ConnectorDrawingTable* connector,
                     const LinkDrawingTable* link);
// A kind's own component table for type ids 1 to 1199; null returns the kind to the standard
// table. Other ids are ignored.
void RegisterKindDrawing(int typeId, const InstDrawingTable* table);

// The component table of a kind: its own, else the standard one, else one that draws nothing.
const InstDrawingTable& InstDrawing(int typeId);
// The standard component table (or the one that draws nothing), for kinds that keep some entries.
const InstDrawingTable& StandardInstDrawing();
const ConnectorDrawingTable& ConnectorDrawing();
const LinkDrawingTable& LinkDrawing();

}  // namespace wb
