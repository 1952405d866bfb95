// The schematic window's drops and picture clippings. A drag of files over a component that takes
// them goes to that component (drag-over, leave and drop events); otherwise, in the editor, a drop
// inserts what it carries at the drop point: module files (".hom", ".rmo") as modules, pictures
// (".bmp", ".gif", ".png", ".jpg", ".jpeg", or a dropped picture) as the toolbox's "Bitmap.hom"
// module showing them; each insertion one undoable edit. The window
// (editor/window/SchematicWnd.h, SchematicWndDrop.cpp) implements it; points are client pixels.
#pragma once

#include <vector>

#include "platform/CString.h"
#include "platform/Window.h"
#include "platform/gdiplus/GdiplusTypes.h"

namespace wb {
struct CDragData;
}  // namespace wb
class CItemHandle;
class CSchematicDropTarget;

class ISchematicDrops {
 public:
  virtual ~ISchematicDrops() = default;
  // The answers are the drop effect, and whether the drop did something.
  virtual DWORD OnDragEnter(const wb::CDragData& data, DWORD keyState, POINT client) = 0;
  virtual DWORD OnDragOver(const wb::CDragData& data, DWORD keyState, POINT client) = 0;
  virtual void OnDragLeave() = 0;
  virtual bool OnDrop(const wb::CDragData& data, DWORD effect, POINT client) = 0;
  // True when at least one item was made.
  virtual bool InsertDroppedData(const wb::CDragData& data, Gdiplus::PointF view) = 0;
  // Shift+C, D, F or X with a selection: its picture as the window shows it goes to the
  // clipboard (over white). C and F take the selected items with their labels and links (Ctrl:
  // without links) after clearing the selection; X and D everything the selection overlay
  // touches, the selection kept. D and F save the picture in the clippings folder too, named
  // after the schematic ("NAME clip.png", then "NAME clip-1.png", ...; "clip.png" unsaved).
  virtual void CopySelectionPicture(UINT vk) = 0;
  // The file drag under way: the item it is routed to and its files.
  virtual const CItemHandle& GetDragOverItem() const = 0;
  virtual const std::vector<CString>& GetDragFileNames() const = 0;
  virtual const CSchematicDropTarget& GetDropTarget() const = 0;
};

// A picture module takes the picture's size: 1/8 grid unit a pixel, at most 64 wide and then
// 43 high (the ratio kept), plus its frame of 6 by 2. False for an empty picture.
bool FitItemToBitmap(const CItemHandle& item, UINT width, UINT height);

// The clippings folder (the documents folder's "Wirebench/Clippings") and the file name of a
// clipping of the schematic at the path, before it is made unique there.
CString ClippingsFolder();
CString ClippingFileName(const CString& schematicPath);
