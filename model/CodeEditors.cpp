/*
 * Converts a component's area from grid units to window pixels of the schematic view and opens the
 * code editor there.
 */
#include "model/CodeEditorsFace.h"

#include <cmath>

#include "engine/EditorSessionFace.h"
#include "model/Inst.h"

namespace wb {

bool OpenCodeEditorOver(CInst& component, IMultiLineEditorOwner& owner, const CMultiLineStateData& state,
                        const Gdiplus::RectF& area, Gdiplus::PointF at) {
  ICodeEditors* editors = CodeEditors();
  CSynth* synth = component.GetSynth();
  if (!editors || !synth || editors->IsOpen(owner)) return false;
  ISchematicView* view = SessionOf(*synth).GetSchematicView();
  if (!view || !view->GetWindowHandle()) return false;
  const float z = view->GetViewZoom();
  const Gdiplus::PointF scroll = view->GetViewOffset();
  RECT r;
  // The view offset is in pixels, so it is subtracted after scaling: X 10 at zoom 4 with offset 15
  // gives 25. The width is rounded apart from the position, so scrolling does not change the
  // editor's size.
  r.left = static_cast<LONG>(std::lround(area.X * z - scroll.X));
  r.top = static_cast<LONG>(std::lround(area.Y * z - scroll.Y));
  r.right = r.left + static_cast<LONG>(std::lround(area.Width * z));
  r.bottom = r.top + static_cast<LONG>(std::lround(area.Height * z));
  POINT click{-1, -1};
  if (at.X > 0 && at.Y > 0)
    click = POINT{static_cast<LONG>(std::lround((at.X - area.X) * z)), static_cast<LONG>(std::lround((at.Y - area.Y) * z))};
  return editors->Open(owner, view->GetWindowHandle(), state, r, click, z);
}

}  // namespace wb
