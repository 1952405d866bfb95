// A schematic view for engine tests: it records what the engine asks it to paint.
#pragma once

#include <vector>

#include "engine/SchematicViewFace.h"

namespace wb::test {

class CRecordingView : public ISchematicView {
 public:
  bool IsViewVisible() const override { return visible; }
  bool IsPaintingBlocked() const override { return blocked; }
  float GetViewZoom() const override { return zoom; }
  Gdiplus::PointF GetViewOffset() const override { return offset; }
  Gdiplus::SizeF GetClientSize() const override { return client; }
  void Repaint(bool) override { ++repaints; }
  void RedrawItem(CInst* component) override { items.push_back(component); }
  void RedrawItemRect(CInst* component, const CPixelRect& rect) override {
    items.push_back(component);
    rects.push_back(rect);
  }
  void RedrawItemWithMarks(CInst* component, int) override { items.push_back(component); }
  void SetViewCapture(bool capture) override { captured = capture; }
  void SetFocusToView() override { ++focuses; }

  bool visible = true;
  bool blocked = false;
  float zoom = 8;
  Gdiplus::PointF offset;
  Gdiplus::SizeF client;
  int repaints = 0;
  bool captured = false;
  int focuses = 0;
  std::vector<CInst*> items;          // every item painted, in order
  std::vector<CPixelRect> rects;      // the rectangles of RedrawItemRect
};

}  // namespace wb::test
