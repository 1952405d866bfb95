// Drops onto the schematic window: a file drag routed to the component under the pointer, and
// what a drop inserts when no component takes it.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>

#include "catalogue/TypeIdNames.h"
#include "components/gui/InstBitmapFile.h"
#include "components/text/InstMultiLineEdit.h"
#include "editor/actions/Actions.h"
#include "editor/window/SchematicWnd.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "model/values/SharedBitmap.h"
#include "platform/CodePage.h"
#include "platform/RunMode.h"
#include "util/Folders.h"

using Gdiplus::PointF;

namespace {

// The extension from the last ".", in lower case ("" without one).
std::string LowerExtension(const CString& name) {
  const std::string path = name.GetString();
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder name: in "/a.b/readme" the dot is at 2 and the
  // slash at 4, so there is no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  std::string ext = path.substr(dot);
  // The dot is kept, so "Plan.HOM" gives ".hom". The characters go through unsigned char because
  // tolower is undefined for negative values.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// Expects the form LowerExtension returns, with the dot and in lower case.
bool IsPictureExtension(const std::string& ext) {
  return ext == ".bmp" || ext == ".gif" || ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

// The first component of the type in the module, depth first through its sub-modules.
CInst* FindComponentOfType(CInstCustom* module, int typeId) {
  // The recursion passes in AsModule() of each component, so a component that is no module ends
  // its branch here.
  if (!module || !module->GetContents()) return nullptr;
  for (CInst* component : module->GetContents()->GetComponents()) {
    // A component is tested before its own contents are searched, so an outer match wins over one
    // nested inside it.
    if (component->GetTypeId() == typeId) return component;
    if (CInst* inner = FindComponentOfType(CItemHandle(component).AsModule(), typeId)) return inner;
  }
  return nullptr;
}

// The installed module that wraps a dropped picture. As with dropped module files, the type id is
// -1 and the file location says what to make.
const CToolboxItemKey kPictureModuleKey(-1, CModuleFileLocation(CModuleFileLocation::kInstalled, "Bitmap.hom"));

}  // namespace

// --- the drop target ---

bool CSchematicDropTarget::Register() { return m_owner && wb::CDropTarget::Register(m_owner); }

// The four callbacks pass straight on to the owner's Drops() and rely on m_owner being set, which
// Register() demands before it registers the target.
DWORD CSchematicDropTarget::OnDragEnter(const wb::CDragData& data, DWORD keyState, POINT client) {
  return m_owner->Drops().OnDragEnter(data, keyState, client);
}

DWORD CSchematicDropTarget::OnDragOver(const wb::CDragData& data, DWORD keyState, POINT client) {
  return m_owner->Drops().OnDragOver(data, keyState, client);
}

void CSchematicDropTarget::OnDragLeave() { m_owner->Drops().OnDragLeave(); }

bool CSchematicDropTarget::OnDrop(const wb::CDragData& data, DWORD effect, POINT client) {
  return m_owner->Drops().OnDrop(data, effect, client);
}

// --- routing a file drag ---

DWORD CSchematicWnd::OnDragEnter(const wb::CDragData& data, DWORD keyState, POINT client) {
  // The names are taken once, when the drag enters. The later over, leave and drop messages to
  // components send this list, not data.files.
  m_dragFileNames.clear();
  for (const std::string& file : data.files) m_dragFileNames.emplace_back(file.c_str());
  return OnDragOver(data, keyState, client);
}

DWORD CSchematicWnd::OnDragOver(const wb::CDragData& data, DWORD, POINT client) {
  // Has to come first, as it sets m_dragOverAccepted for the test below.
  UpdateDragOverItem(data, m_view.ClientToView(PointF(static_cast<float>(client.x), static_cast<float>(client.y))));
  if (m_dragOverAccepted) return wb::DROPEFFECT_COPY;
  const bool insertable = data.offersFiles || data.offersText || data.offersPicture;
  // The run mode limits only what the window itself would insert; a component that accepts the
  // files gets the copy effect in any run mode.
  return RunMode() == 0 && insertable ? wb::DROPEFFECT_COPY : wb::DROPEFFECT_NONE;
}

// A leaving drag brings no position, so the cursor's is read and taken from screen to client to
// view coordinates. Only a component that accepted the drag is told.
void CSchematicWnd::SendDragLeaveAtCursor() {
  if (!m_dragOverAccepted || m_dragOverItem.IsEmpty()) return;
  POINT at{};
  GetCursorPos(&at);
  ScreenToClient(&at);
  m_dragOverItem.Pointer().SendDragLeave(
      m_view.ClientToView(PointF(static_cast<float>(at.x), static_cast<float>(at.y))), m_view.GetZoom(),
      m_dragFileNames);
}

void CSchematicWnd::OnDragLeave() {
  // Goes first, because the message needs the item, the accepted flag and the file names that the
  // next lines clear.
  SendDragLeaveAtCursor();
  m_dragOverAccepted = false;
  m_dragOverItem = CItemHandle();
  m_dragFileNames.clear();
}

// Keeps the item under the pointer and its answer up to date. A component gets a leave message
// only if its latest answer to SendDragOver was yes.
void CSchematicWnd::UpdateDragOverItem(const wb::CDragData& data, PointF view) {
  const float z = m_view.GetZoom();
  const auto leave = [&] {
    if (m_dragOverAccepted && !m_dragOverItem.IsEmpty())
      m_dragOverItem.Pointer().SendDragLeave(view, z, m_dragFileNames);
    m_dragOverAccepted = false;
    m_dragOverItem = CItemHandle();
  };
  // Only file drags are routed to components; texts and pictures end here and are left to the
  // window. A shown child window or a running drag mode ends the routing too.
  if (wb::HasShownChild(GetSafeHwnd()) || m_dragMode != kIdle || !data.offersFiles) return leave();
  CItemHandle hit;
  // Over empty space the routing ends, so that a drop there is the window's, not the last
  // component's.
  if (!m_view.HitTestItem(view, hit)) return leave();
  // On a change of component the old one is told to let go before the new one is asked; until then
  // m_dragOverAccepted still holds the old one's answer.
  if (!(hit == m_dragOverItem)) {
    if (m_dragOverAccepted && !m_dragOverItem.IsEmpty())
      m_dragOverItem.Pointer().SendDragLeave(view, z, m_dragFileNames);
    m_dragOverItem = hit;
  }
  // Asked again on every move, so a component can accept at one point of its area and refuse at
  // another.
  m_dragOverAccepted = !m_dragOverItem.IsEmpty() && m_dragOverItem.Pointer().SendDragOver(view, z, m_dragFileNames);
}

bool CSchematicWnd::OnDrop(const wb::CDragData& data, DWORD, POINT client) {
  const PointF view = m_view.ClientToView(PointF(static_cast<float>(client.x), static_cast<float>(client.y)));
  // The target is worked out anew at the drop point, so the drop does not depend on the last move.
  UpdateDragOverItem(data, view);
  if (m_dragOverAccepted) {
    const bool handled = m_dragOverItem.Pointer().SendDrop(view, m_view.GetZoom(), m_dragFileNames);
    // Only after SendDrop, since this clears the file names and the item. The component thus gets
    // its drop first and a leave message after it, and if it returns false the window inserts
    // nothing in its place.
    OnDragLeave();
    return handled;
  }
  if (RunMode() != 0) return false;
  if (!data.offersFiles && !data.offersText && !data.offersPicture) return false;
  return InsertDroppedData(data, view);
}

// --- inserting ---

bool CSchematicWnd::InsertDroppedData(const wb::CDragData& data, PointF view) {
  if (RunMode() != 0 || !GetSynth() || !m_view.GetOpenModule()) return false;
  if (data.offersFiles) {
    // The file list decides; a text or picture the drag carries as well is not looked at.
    bool inserted = false;
    // Each file is inserted at the same point and committed by itself, so three files make three
    // undo steps. One success is enough for the result to be true.
    for (const std::string& file : data.files) {
      const CString name(file.c_str());
      const std::string ext = LowerExtension(name);
      if (ext == ".hom" || ext == ".rmo") {
        if (!m_toolbox || m_view.Edits().CanInsertItem(TypeIds::Custom) == 0) continue;
        CInstCustom* open = m_view.GetOpenModule();
        CInst* made = m_toolbox->InstantiateItem(CToolboxItemKey(-1, CModuleFileLocation(CModuleFileLocation::kAbsolute, name)),
                                                 open, view.X, view.Y, m_view.GetZoom());
        // A file that gives no module inserts nothing and does not count.
        if (!made) continue;
        open->RebuildConnectors();
        const CItemHandle item(made);
        item.RunAfterLoadTree();
        CommitInsertedItems({item});
        inserted = true;
      } else if (ext == ".txt") {
        // A file that cannot be read is passed over.
        CString text;
        // InsertText stands before the "or", so it still runs when an earlier file has set
        // inserted already.
        if (ReadTextFile(name, text)) inserted = InsertText(text, view) || inserted;
      } else if (IsPictureExtension(ext)) {
        inserted = InsertPicture(&name, nullptr, view) || inserted;
      }
    }
    return inserted;
  }
  // A text (in the code page of the schematic's texts) that is not empty becomes a text box; an
  // empty one, or one that code page cannot hold, lets a picture the drag carries go in instead.
  if (data.offersText && !data.text.empty()) {
    std::u16string wide;
    std::string ansi;
    // The text goes from UTF-8 through UTF-16 to the ANSI code page, where 0 means success. Once
    // it converts, the result of InsertText is final and the picture is not tried.
    if (wb::DecodeCodePage(CP_UTF8, data.text, wide) == 0 && wb::EncodeCodePage(CP_ACP, wide, ansi) == 0 && !ansi.empty())
      return InsertText(CString(ansi.c_str()), view);
  }
  if (data.offersPicture && !data.picture.empty()) return InsertPicture(nullptr, &data.picture, view);
  return false;
}

bool CSchematicWnd::InsertText(const CString& text, PointF view) {
  if (m_view.Edits().CanInsertItem(TypeIds::MultiLineEdit) == 0) return false;
  const CItemHandle item = m_view.Edits().CreateItem(view, TypeIds::MultiLineEdit);
  auto* box = dynamic_cast<CInstMultiLineEdit*>(item.GetItem());
  if (!box) {
    // Taken out before any action exists, so nothing reaches the undo history.
    if (!item.IsEmpty()) item.DeleteItem();
    return false;
  }
  // Text and size are set before the commit, so they belong to the one step that adds the box.
  box->SetText(text, box->NewTriggerId());
  item.Resize(Gdiplus::SizeF(70, 30));
  CommitInsertedItems({item});
  return true;
}

// One of path and bytes must be given: the path is used when there is one, and bytes is read only
// without it.
bool CSchematicWnd::InsertPicture(const CString* path, const std::vector<BYTE>* bytes, PointF view) {
  if (!m_toolbox || !m_toolbox->HasItem(kPictureModuleKey) || m_view.Edits().CanInsertItem(TypeIds::Custom) == 0)
    return false;
  CInstCustom* open = m_view.GetOpenModule();
  CInst* made = m_toolbox->InstantiateItem(kPictureModuleKey, open, view.X, view.Y, m_view.GetZoom());
  if (!made) return false;
  open->RebuildConnectors();
  const CItemHandle item(made);
  // A module without a bitmap component is handled like a picture that fails to load: the new
  // module is removed again.
  auto* picture = dynamic_cast<CInstBitmapFile*>(FindComponentOfType(item.AsModule(), TypeIds::BitmapFile));
  const bool loaded = picture && (path ? picture->LoadFromFile(*path) : picture->LoadFromMemory(bytes->data(), bytes->size()));
  const CSharedBitmap* entry = loaded ? picture->GetEntry() : nullptr;
  if (!entry || !FitItemToBitmap(item, entry->GetWidth(), entry->GetHeight())) {
    // Out again, as if it had never been made: no edit remains.
    item.DeleteItem();
    open->RebuildConnectors();
    return false;
  }
  CommitInsertedItems({item});
  return true;
}

bool FitItemToBitmap(const CItemHandle& item, UINT width, UINT height) {
  if (item.IsEmpty() || width == 0 || height == 0) return false;
  // One view unit for eight pixels, then shrunk to fit 64 by 43 with the ratio kept. A picture of
  // 800 by 400 starts as 100 by 50, becomes 64 by 32, and the item is resized to 70 by 34.
  float w = static_cast<float>(width) * 0.125f, h = static_cast<float>(height) * 0.125f;
  const float ratio = w / h;
  if (w > 64) {
    w = 64;
    h = 64 / ratio;
  }
  // Checked after the width and only ever shrinks, so the width stays within 64. A picture of 800
  // by 800 goes from 100 by 100 to 64 by 64 and then to 43 by 43.
  if (h > 43) {
    h = 43;
    w = 43 * ratio;
  }
  item.Resize(Gdiplus::SizeF(w + 6, h + 2));
  return true;
}

// The common end of every drop insertion. The items already exist in the open module; the action
// makes their adding undoable, and they then become the whole selection.
void CSchematicWnd::CommitInsertedItems(std::vector<CItemHandle> items) {
  if (items.empty()) return;
  RenewSyncIds(items);
  std::vector<CItemHandle> taken = items;  // the action takes its list
  ExecuteAction(new CSchematicActionAddItems(&m_view, taken));
  m_view.ClearSelection();
  for (const CItemHandle& item : items) m_view.SetSelected(item, true);
  if (m_toolbox)
    for (const CItemHandle& item : items)
      if (!item.AsModule()) m_toolbox->NoteItemUsed(item.GetTypeId());
  Repaint(0);
  m_view.Navigation().RefreshPanels(1, true);
  if (m_toolbox) m_toolbox->RedrawItems();
}
