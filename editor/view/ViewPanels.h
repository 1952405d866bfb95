// The side panels and the status bar that show a schematic view's state: the navigator (the
// modules from the root down to the open one), the bookmarks, and the zoom in the status bar.
// The windows that implement them attach themselves to the view; the view tells them what
// changed and never owns them.
#pragma once

class CSchematicView;

class IViewportPanel {
 public:
  virtual ~IViewportPanel() = default;
  // Draws the rows again from `fromRow` (with relayout: after laying them out again). A disabled
  // panel ignores it.
  virtual void Refresh(int fromRow, bool relayout) = 0;
  virtual void Relayout() = 0;
  // Scrolls the current row into view.
  virtual void ScrollToCurrent(bool smoothly) = 0;
  virtual void SetRefreshEnabled(bool enabled) = 0;
};

class IStatusbar {
 public:
  virtual ~IStatusbar() = default;
  // Links the view (null: unlinks); the status bar calls the view's
  // IViewNavigation::SetStatusbar back.
  virtual void AttachView(CSchematicView* view) = 0;
  virtual void SetZoom(float zoom) = 0;
};
