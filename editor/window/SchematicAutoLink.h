// The schematic window's auto-link proposal: links proposed between the items near the pointer,
// blinking for a few ticks of its timer before they are made. The window
// (editor/window/SchematicWnd.h) implements it.
#pragma once

#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"

class CItemHandle;
class CLinkRecord;

// One proposed line, in view pixels.
struct CAutoLinkLine {
  Gdiplus::PointF from, to;
};

class ISchematicAutoLink {
 public:
  virtual ~ISchematicAutoLink() = default;
  // Proposes the lines and counts `ticks` of timer 1 down before committing them.
  virtual void StartAutoLink(const std::vector<CAutoLinkLine>& lines, int ticks) = 0;
  // The proposal for one component (with "Enable Auto Link"): links to its level neighbours
  // within the proximity, else a splice into the link under it; with "Auto Complete" the links
  // are made 5 ticks of 100 ms after the complete delay.
  virtual void StartAutoLink(const CItemHandle& item) = 0;
  // "Enable Auto Link", "Auto Link Proximity" (grid units), "Auto Complete", "Complete Delay" (ms).
  virtual void SetAutoLinkSettings(bool enabled, int proximity, bool complete, int delayMs) = 0;
  virtual const std::vector<CLinkRecord>& GetAutoLinkProposals() const = 0;
  virtual void StopAutoLink() = 0;
  virtual bool IsAutoLinkOn() const = 0;
  virtual int GetAutoLinkCount() const = 0;
  // The lines' bounds in client pixels; empty without lines.
  virtual Gdiplus::RectF GetAutoLinkRect() const = 0;
};
