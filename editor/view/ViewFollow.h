// IViewFollow: the steps through wireless partners and synchronised copies, and the marks they
// leave (view.Follow(); CSchematicView implements it in FollowMarks.cpp). Where a step stands is
// kept by the editor's session (CFollowState, editor/session/FollowState.h), so that it survives
// opening modules.
#pragma once

#include "editor/items/ItemHandle.h"
#include "platform/gdiplus/Gdiplus.h"

class IViewFollow {
 public:
  virtual ~IViewFollow() = default;
  // One step through the partners of a wireless component (following starts at a wireless
  // item given); opens the module that shows the next one and selects it there.
  virtual void FollowWirelessNext(const CItemHandle& item) = 0;
  virtual void FollowWirelessPrevious(const CItemHandle& item) = 0;
  virtual void StopFollowWireless() = 0;
  virtual bool IsFollowingWireless() const = 0;
  // 0 at the source, the target's 1-based place among the source's partners, -1 otherwise.
  virtual int GetFollowWirelessIndex(int* count, bool* side) const = 0;
  virtual void StopFollowSync() = 0;
  // With one selected module of a sync group and no item given: one step through the group's
  // copies (opening the next one's module). Otherwise one step through the open module's
  // components with an in-place editor, after (before) the given item, and opens its editor.
  virtual void FollowNext(const CItemHandle& item) = 0;
  virtual void FollowPrevious(const CItemHandle& item) = 0;
  // Appends the followed item shown in the open module to the selection; false when none is.
  virtual bool SelectFollowedItem() = 0;
  // The disc and caption around the followed wireless partner (or source) in the open module.
  virtual void PaintWirelessFollowMark(Gdiplus::Graphics* g) = 0;
  // The disc and caption around the followed synchronised copy; error colours when out of sync.
  virtual void PaintSyncFollowMark(Gdiplus::Graphics* g) = 0;
  // "x%d " at the bottom left of a module of a sync group with more than one member.
  virtual void PaintSyncCountBadge(Gdiplus::Graphics* g, const CItemHandle& item) = 0;
};
