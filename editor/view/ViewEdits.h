// IViewEdits: where a schematic view puts new items and the editing steps it takes on items of
// the open module (view.Edits(); CSchematicView implements it in SchematicViewEdits.cpp and
// SchematicView.cpp). The undo actions build on the steps and record what they did; the link
// proposals only propose. Points are view pixels (grid units x zoom) unless named grid units.
#pragma once

#include <vector>

#include "editor/items/ItemHandle.h"
#include "editor/items/LinkHandle.h"

class CInstCustom;
class CLink;

class IViewEdits {
 public:
  virtual ~IViewEdits() = default;

  // --- where the next inserted item goes (grid units) ---
  virtual Gdiplus::PointF GetInsertPoint() const = 0;
  virtual void SetInsertPoint(Gdiplus::PointF grid) = 0;
  // At a client point.
  virtual void SetInsertPointAt(Gdiplus::PointF client) = 0;
  // Whether a component of the type may be inserted into the open module: -1 without limit, 0
  // refused, 1 allowed once more. Module inputs and outputs only inside a module; one host MIDI
  // input, audio device and goal progress per engine; one help, preset manager, delay
  // compensation and plug-in info per module, never at the top level.
  virtual int CanInsertItem(int typeId) const = 0;
  bool IsInsertAllowed(int typeId) const { return CanInsertItem(typeId) != 0; }

  // --- item editing steps ---
  // A component of the type at a point (view pixels of the target, limited to the extent) in the
  // module (the open one when null): grid x = round(max(x, z) / z), at least 1, y = round(max(y,
  // 0) / z). A static wireless component takes the view's template label and type. Kept inside
  // the 1024-unit extent. Empty when nothing was made.
  virtual CItemHandle CreateItem(Gdiplus::PointF view, int typeId, CInstCustom* module = nullptr) = 0;
  // Takes the items out of their modules (modules among them forgotten by the navigator and the
  // bookmarks) and empties the selection.
  virtual void RemoveItems(const std::vector<CItemHandle>& items) = 0;
  // Puts the items back, last first, each at the index it left.
  virtual void RestoreItems(std::vector<CItemHandle> items) = 0;
  // Moves the items by an offset in view pixels, with the bend points of the links among them;
  // the insert point goes right of them. False when nothing moved.
  virtual bool MoveItems(const std::vector<CItemHandle>& items, Gdiplus::PointF offset) = 0;
  // The same by an offset in grid units, whatever the zoom.
  virtual bool MoveItemsByUnits(const std::vector<CItemHandle>& items, Gdiplus::PointF grid) = 0;
  virtual bool MoveSelection(Gdiplus::PointF offset, bool refreshPanels) = 0;
  // The first selected item resized by a delta in view pixels.
  virtual bool ResizeSelectedItem(Gdiplus::PointF delta) = 0;
  // A new module in the items' module holding copies of them with the links among them; links
  // that crossed the group's edge reach the copies through new module inputs and outputs (at
  // least 4 grid units apart) and keep their places in the outside connectors' orders. The items
  // themselves are left as they are. Empty without items.
  virtual CItemHandle MakeModuleFromItems(std::vector<CItemHandle> items) = 0;

  // --- link proposals ---
  // The link rule for the connectors under two view points (the first as an output, the second
  // as an input); without allowDuplicate also false when that input already hears that output.
  virtual bool CanLinkPoints(Gdiplus::PointF from, Gdiplus::PointF to, bool allowDuplicate) const = 0;
  // "Link Selected": for each selected item (left to right), the items of the next column right
  // of it, each paired through the first free output and input (not yet proposed when the item
  // has several). Types are not checked here.
  virtual std::vector<CLinkRecord> ProposeLinksForSelection() const = 0;
  // The auto link of a moved item: at most one link to the nearest neighbour right of it (within
  // `distance` grid units, overlapping it vertically) and one from the nearest left of it, each
  // between the first output and input lying exactly level that are not yet linked and may be.
  virtual std::vector<CLinkRecord> ProposeAutoLinks(const CItemHandle& item, int distance) const = 0;
  // Dropping an item onto a link of the open module: the first link its rectangle touches whose
  // output may feed one of the item's free inputs while one of its free outputs may feed the
  // link's input; null and empty records when none fits.
  struct CSpliceProposal {
    CLink* link = nullptr;
    CLinkRecord into, from;
  };
  virtual CSpliceProposal ProposeSpliceIntoLink(const CItemHandle& item) const = 0;
};
