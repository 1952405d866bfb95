// The panel's text field and drop list.
#include "components/gui/PanelEdit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/EditorSessionFace.h"
#include "engine/RedrawQueue.h"
#include "engine/SchematicViewFace.h"
#include "engine/FontTable.h"
#include "look/DrawingHelpers.h"
#include "model/Connector.h"
#include "model/GuiMouseEvent.h"
#include "model/SchematicControlArea.h"
#include "model/values/FontInfo.h"
#include "platform/Archive.h"
#include "platform/RunMode.h"
#include "platform/Window.h"
#include "platform/gdiplus/Gdiplus.h"
#include "util/StringUtils.h"

namespace {

constexpr Gdiplus::ARGB kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;
constexpr int kTextCursor = 1;

// An input that is missing or delivers no colour gives the fallback.
Gdiplus::ARGB ColourOr(CConnectorIn* in, DWORD triggerId, Gdiplus::ARGB fallback) {
  const Gdiplus::ARGB* colour = in ? in->GetColour(triggerId) : nullptr;
  return colour ? *colour : fallback;
}

// The hosting panel's window area for a rectangle of the view (grid units); null without a
// window.
CSchematicControlArea* WindowAreaOf(CInst& component, DWORD triggerId, Gdiplus::RectF area) {
  // The chain gets a pointer to this function's own copy of the rectangle, so the area that a
  // component at input 1 owns is not exposed to it.
  CConnectorIn* chain = component.GetInput(0);
  CSchematicControlArea* answer = chain ? chain->R2L_GetWndArea(triggerId, &area, 1.0f) : nullptr;
  return answer && answer->window ? answer : nullptr;
}

// A capture owner means that some component already has a press in hand.
bool MouseHeld(CSynth* engine) { return engine && SessionOf(*engine).GetMouseCaptureOwner() != nullptr; }

// Repaints the whole schematic window now.
void PanelEditRepaintAll(CSynth* engine) {
  if (engine) RedrawsOf(*engine).RedrawImmediately(nullptr, nullptr);
}

// Where a field's text is laid out: its area scaled and moved by the drawing's offset, less an
// eighth of a grid unit at the top.
Gdiplus::RectF TextRect(const Gdiplus::RectF& area, float scale, const Gdiplus::PointF* offset) {
  // With scale 8 and no offset, an area at (2, 3) of 10 by 2 units becomes (16, 25) with 80 by 15
  // pixels: the top moves down by 1 and the height shrinks by 1, so the bottom edge stays at 40.
  const Gdiplus::PointF o = offset ? *offset : Gdiplus::PointF();
  return Gdiplus::RectF(scale * area.X - o.X, scale * area.Y - o.Y + scale / 8, scale * area.Width,
                        scale * area.Height - scale / 8);
}

}  // namespace

// --- the shared area control ---

CInstPanelAreaControl::CInstPanelAreaControl(int typeId, CInstCustom* parent, Gdiplus::PointF position, int hoverCursor)
    : CInstViewBase(typeId, parent, position), m_hoverCursor(hoverCursor) {}

// The right and bottom edges are outside, so a point on the border of two adjoining areas belongs
// to one of them only. Without an area nothing is inside.
bool CInstPanelAreaControl::InArea(DWORD triggerId, float x, float y) {
  CConnectorIn* areaIn = GetInput(1);
  const Gdiplus::RectF* area = areaIn ? areaIn->GetArea(triggerId) : nullptr;
  return area && x >= area->X && x < area->X + area->Width && y >= area->Y && y < area->Y + area->Height;
}

void CInstPanelAreaControl::L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD) {
  // A press is taken only while no component holds the mouse; it is then marked as handled and
  // goes no further down the chain. Other events, and presses outside the area, are passed on
  // below.
  if (event && event->m_kind == CGuiMouseEvent::LeftDown && !MouseHeld(m_synth) && InArea(triggerId, event->m_x, event->m_y)) {
    event->m_handled = true;
    OnPress();
    return;
  }
  if (CConnectorOut* below = Below()) below->L2R_TriggerIdMouse(triggerId, event);
}

CMousePositionInfo* CInstPanelAreaControl::L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point, WORD) {
  CConnectorOut* below = Below();
  // What lies below is asked first, so its cursor and hint win over the ones of this area.
  if (CMousePositionInfo* answer = below ? below->L2R_GetMousePositionInfo(triggerId, point) : nullptr) return answer;
  if (!point || !InArea(triggerId, point->X, point->Y)) return nullptr;
  m_info.m_cursor = m_hoverCursor;
  m_info.m_hint = CString();
  // The answer is a member, so the next question put to this component overwrites it.
  return &m_info;
}

void CInstPanelAreaControl::L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                                              const Gdiplus::RectF* clip, int flags, WORD) {
  CConnectorIn* areaIn = GetInput(1);
  const Gdiplus::RectF* area = areaIn ? areaIn->GetArea(triggerId) : nullptr;
  // Without an area the drawing ends here, for the components below as well.
  if (!area) return;
  // A null graphics skips the text only; the call still travels down the chain.
  if (g) {
    const Gdiplus::RectF layout = TextRect(*area, scale, offset);
    CConnectorIn* fontIn = GetInput(2);
    const CFontInfo* given = fontIn ? fontIn->R2L_GetFont(triggerId, 1.0f) : nullptr;
    const TextLook look = LookOfText(triggerId);
    const float fallbackSize = scale * (area->Height - 0.5f);
    // With scale 8 and an area 2.5 units high the fallback is 8 * (2.5 - 0.5) = 16 pixels. A given
    // font of size 3 makes it 24, provided that the look keeps font sizes; otherwise the height of
    // the area decides and the font lends only its other traits.
    const float size = given && look.keepsFontSize && given->GetSize() > 0 ? given->GetSize() * scale : fallbackSize;
    // The sized font info is owned here and has to outlive the drawing below, which uses the font
    // obtained from it.
    std::unique_ptr<CFontInfo> sized(given ? given->CloneWithSize(size) : new CFontInfo("Arial", size, 0));
    Gdiplus::Font* font = sized->GetFont(m_synth ? &FontTableOf(*m_synth) : nullptr);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(look.lineAlignment);
    SetTabStopWidth(&format, font, 4);
    if (look.formatFlags) format.SetFormatFlags(look.formatFlags);
    if (font) {
      Gdiplus::SolidBrush brush(ColourOr(GetInput(3), triggerId, kBlack));
      g->DrawString(look.characters.data(), static_cast<INT>(look.characters.size()), font, layout, &format, &brush);
    }
  }
  // Drawn after the text, so that the components below appear on top of it.
  DrawBelow(triggerId, g, offset, scale, clip, flags);
}

// --- text field ---

CInstGuiEdit::CInstGuiEdit(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstPanelAreaControl(typeId, parent, position, kTextCursor) {}

// An open edit reports back to this object, so the panel controls must drop it before it is gone.
CInstGuiEdit::~CInstGuiEdit() {
  if (IPanelControls* controls = wb::PanelControls()) controls->Forget(*this);
}

bool CInstGuiEdit::IsOpen() const {
  IPanelControls* controls = wb::PanelControls();
  return controls && controls->IsEditOpen(*this);
}

void CInstGuiEdit::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex == 5) {
    // A trigger that reaches input 5 again with the same id, for instance over two paths, is taken
    // once.
    if (triggerId == m_lastTextTrigger) return;
    m_lastTextTrigger = triggerId;
    m_text = InString(5, triggerId);
  } else if (inIndex == 7) {
    OpenEdit();
  }
}

// Collects area, window, style and colours under one trigger id, then hands them to the panel
// controls with the current text. False means that no new edit was opened: no engine, controls,
// area or window, an edit already open, or a refusal by the controls.
bool CInstGuiEdit::OpenEdit() {
  IPanelControls* controls = wb::PanelControls();
  if (!m_synth || !controls) return false;
  const DWORD t = NewTriggerId();
  CConnectorIn* areaIn = GetInput(1);
  const Gdiplus::RectF* area = areaIn ? areaIn->GetArea(t) : nullptr;
  if (!area || controls->IsEditOpen(*this)) return false;
  CSchematicControlArea* host = WindowAreaOf(*this, t, *area);
  if (!host) return false;
  PanelEditStyle style;
  const bool multiLine = InBool(8, t), password = InBool(9, t);
  style.password = password;
  // Password wins when both inputs are true, so such a field has a single line.
  style.multiLine = multiLine && !password;
  const Gdiplus::RectF& r = host->area;
  // Places the edit one pixel inside the area: from X 10 and width 100 the casts cut 11.5 to 11
  // and 109.5 to 109, and likewise from top to bottom.
  const RECT rect{static_cast<LONG>(r.X + 1.5f), static_cast<LONG>(r.Y + 1.5f), static_cast<LONG>(r.X + r.Width - 0.5f),
                  static_cast<LONG>(r.Y + r.Height - 0.5f)};
  CConnectorIn* fontIn = GetInput(2);
  if (const CFontInfo* font = fontIn ? fontIn->R2L_GetFont(t, 1.0f) : nullptr) {
    ISchematicView* view = SessionOf(*m_synth).GetSchematicView();
    const float moduleZoom = view ? view->GetViewZoom() : 1.0f;
    style.face = font->GetFamily();
    style.style = font->GetStyle();
    // The font size is in grid units, hence both zooms: size 2 at view zoom 1 and panel zoom 8
    // gives 2.25 * 8 = 18. Without a font, face and height keep the defaults of the style.
    style.height = (font->GetSize() + 0.25f) * moduleZoom * host->zoom;
  }
  style.fore = ColourOr(GetInput(3), t, kBlack);
  style.back = ColourOr(GetInput(4), t, kWhite);
  // Silences output 1 while the control is being set up, so that a change reported during the
  // opening is not passed on as typing.
  m_suppress = true;
  if (!controls->OpenEdit(*this, host->window, rect, m_text, style)) {
    m_suppress = false;
    return false;
  }
  // From here input 6 decides: true holds output 1 back until the edit is finished, false lets
  // each change through.
  m_deferred = m_suppress = InBool(6, t);
  // Must be cleared before output 2 fires, because R2L_GetBoolean reads it when a receiver asks
  // whether editing is on.
  m_finished = false;
  if (CConnectorOut* editing = GetOutput(2)) editing->SendTrigger(t);
  return true;
}

void CInstGuiEdit::OnPanelEditChanged(const CString& text) {
  // The text is kept even while output 1 is silenced, so reading that output gives the current
  // state.
  m_text = text;
  if (!m_suppress)
    if (CConnectorOut* out = GetOutput(1)) out->SendTrigger(NewTriggerId());
}

void CInstGuiEdit::OnPanelEditFinished(const CString&, const CString&, bool) {
  // The trigger held back during editing goes out once now, whether or not the text differs from
  // the one at the start.
  if (m_deferred) {
    m_suppress = false;
    if (CConnectorOut* out = GetOutput(1)) out->SendTrigger(NewTriggerId());
  }
  // Set before output 2 fires and before the repaint: from here the field reads as not editing and
  // draws its own text, even if the controls still report the edit as open.
  m_finished = true;
  if (CConnectorOut* editing = GetOutput(2)) editing->SendTrigger(NewTriggerId());
  PanelEditRepaintAll(m_synth);
}

void CInstGuiEdit::L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                                     const Gdiplus::RectF* clip, int flags, WORD inIndex) {
  // While the edit is open it stands for the text and what is drawn on top of it.
  if (!m_finished && IsOpen()) return;
  CInstPanelAreaControl::L2R_TriggerIdDraw(triggerId, g, offset, scale, clip, flags, inIndex);
}

CInstPanelAreaControl::TextLook CInstGuiEdit::LookOfText(DWORD triggerId) {
  if (InBool(9, triggerId))  // a password: one dot a character
    return {Gdiplus::StringAlignmentNear, Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsDisplayFormatControl,
            std::u16string(static_cast<size_t>(m_text.GetLength()), u'\u25CF'), true};
  // Leaving out the no-wrap flag is what lets a multi-line field break its lines.
  return {Gdiplus::StringAlignmentNear, InBool(8, triggerId) ? 0 : Gdiplus::StringFormatFlagsNoWrap,
          Gdiplus::AnsiToWide(m_text.GetString(), m_text.GetLength()), true};
}

CString CInstGuiEdit::R2L_GetString(DWORD, WORD outIndex) { return outIndex == 1 ? m_text : CString(); }

bool CInstGuiEdit::R2L_GetBoolean(DWORD, WORD outIndex) { return outIndex == 2 && !m_finished && IsOpen(); }

// Reads one string in either case, since SaveData writes an empty one for a password instead of
// leaving it out.
void CInstGuiEdit::LoadData(CArchive& ar, int) { ar >> m_text; }

void CInstGuiEdit::SaveData(CArchive& ar) {
  // A password field keeps its text out of the file.
  ar << (InBool(9, NewTriggerId()) ? CString() : m_text);
}

// --- drop list ---

const CDropListItems& CInstGuiDropList::Items() {
  if (!m_items) m_items = std::make_unique<CDropListItems>(InString(3, NewTriggerId()));
  return *m_items;
}

void CInstGuiDropList::Rebuild(bool takeSelection) {
  m_items = std::make_unique<CDropListItems>(InString(3, NewTriggerId()));
  if (!takeSelection) return;
  const int wanted = InInt(5, NewTriggerId());
  // An id that the new list lacks falls back to 0.
  m_selected = m_items->FindById(wanted, true) ? wanted : 0;
}

void CInstGuiDropList::AfterLoad() { Rebuild(true); }

void CInstGuiDropList::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex == 3) {
    Rebuild(true);
  } else if (inIndex == 4) {
    Show();
  } else if (inIndex == 5) {
    CConnectorIn* in = GetInput(5);
    // Input 5 counts only when linked and once a list has been built. Unlike in Rebuild, an
    // unknown id leaves the selection as it is.
    if (!in || !in->HasLinks() || !m_items) return;
    const int wanted = InInt(5, triggerId);
    if (m_items->FindById(wanted, true)) m_selected = wanted;
  }
}

int CInstGuiDropList::R2L_GetInt(DWORD, WORD outIndex) {
  const CDropListItems& items = Items();
  if (outIndex == 1) return m_selected;
  if (outIndex == 2) return static_cast<int>(items.GetItems().size());
  return 0;
}

CString CInstGuiDropList::R2L_GetString(DWORD, WORD outIndex) {
  if (outIndex != 0) return CString();
  const CDropListItems::Item* item = Items().FindById(m_selected, true);
  // A selection without an entry reads as an empty text.
  return item ? item->m_text : CString();
}

void CInstGuiDropList::LoadData(CArchive& ar, int) { ar >> m_selected; }

void CInstGuiDropList::SaveData(CArchive& ar) { ar << m_selected; }

// Runs the menu to its end before anything fires. A pick is stored first and then told on outputs
// 0 and 1; a menu left without one fires output 3 and keeps the selection.
void CInstGuiDropList::Show() {
  if (!m_synth) return;
  const float x = InFloat(1, NewTriggerId()), y = InFloat(2, NewTriggerId());
  // The one-unit rectangle only carries the position: TrackDropList uses its top left corner and
  // the window.
  CSchematicControlArea* host = WindowAreaOf(*this, NewTriggerId(), Gdiplus::RectF(x, y, 1, 1));
  if (!host) return;
  CConnectorIn* selectionIn = GetInput(5);
  // -1 marks no entry, which is the case while input 5 is unlinked.
  const int marked = selectionIn && selectionIn->HasLinks() ? InInt(5, NewTriggerId()) : -1;
  // Read anew before each showing, so that the menu matches the present text of input 3; this also
  // guarantees that m_items exists below.
  Rebuild(true);
  const int k = wb::TrackDropList(*host, *m_items, InString(6, NewTriggerId()), marked);
  if (k >= 0 && m_items->FindById(k, true)) {
    m_selected = k;
    if (CConnectorOut* text = GetOutput(0)) text->SendTrigger(NewTriggerId());
    if (CConnectorOut* id = GetOutput(1)) id->SendTrigger(NewTriggerId());
  } else if (CConnectorOut* cancelled = GetOutput(3)) {
    cancelled->SendTrigger(NewTriggerId());
  }
  const int mode = RunMode();
  if (mode == 2 || mode == 3)
    PanelEditRepaintAll(m_synth);
  else if (ISchematicView* view = SessionOf(*m_synth).GetSchematicView())
    view->Repaint(true);
}

// --- pop-up list ---

CInstGuiPopupList::CInstGuiPopupList(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstPanelAreaControl(typeId, parent, position, 0) {
  // The text of the list comes from input 5, so filling it waits for AfterLoad.
  QueueForAfterLoad();
}

CInstGuiPopupList::~CInstGuiPopupList() {
  // The controls work on m_list, a member of this object, and must let go of it before it is
  // destroyed.
  if (IPanelControls* controls = wb::PanelControls()) controls->ForgetList(*this);
}

// Acts as a trigger at input 5: the list is split, and the loaded text is checked against it.
void CInstGuiPopupList::AfterLoad() { L2R_TriggerId(1, 5); }

void CInstGuiPopupList::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex == 5) {
    std::vector<CString> items;
    const CString text = InString(5, triggerId);
    // An empty text gives an empty list without a split.
    if (!text.IsEmpty()) SplitString(text, items, ",", false, true);
    m_list.SetItems(items);
    // The chosen text survives a new list that still holds it: with "Sine,Saw,Square" the text
    // "Saw" stays, while "Noise" becomes "Sine". An empty list clears it.
    if (std::find(items.begin(), items.end(), m_text) == items.end()) m_text = items.empty() ? CString() : items.front();
  } else if (inIndex == 7) {
    CConnectorIn* in = GetInput(7);
    const int i = in && in->HasLinks() ? InInt(7, triggerId) : -1;
    // An unlinked input gives -1 and, like an index outside the list, changes nothing. A valid one
    // sets the text without firing an output.
    if (i >= 0 && i < m_list.GetCount()) {
      m_list.SetSelection(i);
      m_text = m_list.GetItems()[static_cast<size_t>(i)];
    }
  }
}

bool CInstGuiPopupList::OpenList() {
  IPanelControls* controls = wb::PanelControls();
  if (!m_synth || !controls) return false;
  const DWORD t = NewTriggerId();
  CConnectorIn* areaIn = GetInput(1);
  const Gdiplus::RectF* area = areaIn ? areaIn->GetArea(t) : nullptr;
  if (!area || controls->IsListOpen(*this)) return false;
  CSchematicControlArea* host = WindowAreaOf(*this, NewTriggerId(), *area);
  if (!host) return false;
  CString face = "Arial";
  int style = 0;
  CConnectorIn* fontIn = GetInput(2);
  if (const CFontInfo* font = fontIn ? fontIn->R2L_GetFont(NewTriggerId(), 1.0f) : nullptr) {
    face = font->GetFamily();
    style = font->GetStyle();
  }
  // ARGB to a GDI colour value: red and blue exchanged, alpha dropped.
  const auto gdi = [](Gdiplus::ARGB c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); };
  // For example 0xFF112233 becomes 0x332211.
  m_list.text = gdi(ColourOr(GetInput(3), NewTriggerId(), kBlack));
  m_list.back = gdi(ColourOr(GetInput(4), NewTriggerId(), kWhite));
  CConnectorIn* rowsIn = GetInput(6);
  // At least one row is asked for, and 8 when input 6 is unlinked.
  m_list.SetRowsWanted(rowsIn && rowsIn->HasLinks() ? std::max(1, InInt(6, NewTriggerId())) : 8);
  const Gdiplus::RectF& r = host->area;
  // From Y 10 and height 20 the field runs from 11 to 29, one pixel in at top and bottom; from X
  // 10 and width 100 it runs from 10 to 111.
  const RECT field{static_cast<LONG>(r.X), static_cast<LONG>(r.Y + 0.5f) + 1, static_cast<LONG>(r.X + r.Width) + 1,
                   static_cast<LONG>(r.Y + r.Height + 0.5f) - 1};
  // The kept text decides the marked row, so it is applied to the list just before the opening.
  m_list.SelectText(m_text);
  return controls->OpenList(*this, m_list, host->window, field, face, style);
}

void CInstGuiPopupList::OnPanelListReleased(bool picked) {
  // A list closed without a pick leaves the text alone and fires nothing.
  if (!picked) return;
  // Stored before the triggers, because both outputs are worked out from m_text when they are
  // read.
  m_text = m_list.GetSelectedText();
  if (CConnectorOut* text = GetOutput(1)) text->SendTrigger(NewTriggerId());
  if (CConnectorOut* index = GetOutput(2)) index->SendTrigger(NewTriggerId());
  PanelEditRepaintAll(m_synth);
}

// The capture is requested after the list has had its chance to open, and also when none could be
// opened.
void CInstGuiPopupList::OnPress() {
  OpenList();
  if (CConnectorIn* chain = GetInput(0)) chain->R2L_SetCapture(NewTriggerId());
}

CInstPanelAreaControl::TextLook CInstGuiPopupList::LookOfText(DWORD) {
  // The final false makes the drawing ignore the size of the given font, so the text follows the
  // height of the area.
  return {Gdiplus::StringAlignmentCenter, 0, Gdiplus::AnsiToWide(m_text.GetString(), m_text.GetLength()), false};
}

CString CInstGuiPopupList::R2L_GetString(DWORD, WORD outIndex) { return outIndex == 1 ? m_text : CString(); }

// Looks the index up by text, so of equal entries the first counts: in "A,B,A" either "A" gives 0.
// A text that is not in the list gives 0 too.
int CInstGuiPopupList::R2L_GetInt(DWORD, WORD outIndex) {
  if (outIndex != 2) return 0;
  const auto& items = m_list.GetItems();
  const auto it = std::find(items.begin(), items.end(), m_text);
  return it == items.end() ? 0 : static_cast<int>(it - items.begin());
}

// Only the chosen text is kept in the file, not the entries.
void CInstGuiPopupList::LoadData(CArchive& ar, int) { ar >> m_text; }

void CInstGuiPopupList::SaveData(CArchive& ar) { ar << m_text; }

// --- the drop list's menu ---

namespace wb {

// Gives the rows of one menu column, 0 for a single column. 100 entries of 20 pixels on a screen
// of 1080 need 20 * 101 = 2020, so columns are used with 1080 / 20 - 1 = 53 rows; 30 entries need
// 620 and give 0.
int DropListRowsPerColumn(int count, int rowHeight, int screenHeight, const CString& options) {
  bool columns = rowHeight > 0 && screenHeight < rowHeight * (count + 1);
  int rows = rowHeight > 0 ? screenHeight / rowHeight - 1 : 0;
  if (options == "Scroll") {
    columns = false;
  } else if (options != "AutoCol" && !options.IsEmpty()) {
    const int n = std::atoi(options.GetString());
    // A positive number forces columns of that many rows even when the list would fit. Text that
    // is no number gives 0 here and leaves the automatic choice standing.
    if (n > 0) {
      rows = n;
      columns = true;
    }
  }
  return columns && rows > 0 ? rows : 0;
}

std::vector<PanelMenuEntry> BuildDropListMenu(const CDropListItems& list, int rowsPerColumn, int checkedId,
                                              const std::vector<int>& greyedIds) {
  std::vector<PanelMenuEntry> root;
  const auto& items = list.GetItems();
  // 0 stands for no check mark.
  const UINT checked = checkedId >= 0 && list.FindById(checkedId, true) ? kFirstDropListCommand + static_cast<UINT>(checkedId) : 0;
  // The menus being filled, innermost last, and the entries each holds so far.
  std::vector<std::vector<PanelMenuEntry>*> menus{&root};
  std::vector<int> counters{0};
  // Ids count the entries that open no sub-menu, in list order and across all menus: for A, its
  // sub-entries B and C, then D, the ids above the first are B 0, C 1 and D 2.
  UINT command = kFirstDropListCommand;
  for (size_t i = 0; i < items.size(); ++i) {
    PanelMenuEntry entry;
    entry.text = items[i].m_text;
    entry.columnBreak = rowsPerColumn > 0 && counters.back() > 0 && counters.back() % rowsPerColumn == 0;
    entry.separator = items[i].m_text == "-----";
    if (i > 0 && items[i].m_level < items[i - 1].m_level)
      for (int k = items[i - 1].m_level - items[i].m_level; k > 0 && menus.size() > 1; --k) {
        menus.pop_back();
        counters.pop_back();
      }
    ++counters.back();
    if (i + 1 < items.size() && items[i + 1].m_level > items[i].m_level) {
      entry.columnBreak = entry.separator = false;
      menus.back()->push_back(entry);
      // The pointer must lead to the entry stored in the menu, not to the local one. It stays
      // valid because nothing is added to the outer menu until this inner one has been popped.
      menus.push_back(&menus.back()->back().sub);
      counters.push_back(0);
      continue;  // a sub-menu entry takes no command id
    }
    entry.id = command;
    // A separator is never checked, though it uses up an id like other entries.
    entry.checked = command == checked && !entry.separator;
    const int id = static_cast<int>(command - kFirstDropListCommand);
    // The greyed ids count from 0, as the checked one does, and not from the first command.
    entry.greyed = std::find(greyedIds.begin(), greyedIds.end(), id) != greyedIds.end();
    menus.back()->push_back(entry);
    ++command;
  }
  return root;
}

int TrackDropList(const CSchematicControlArea& host, const CDropListItems& items, const CString& options, int checkedId,
                  const std::vector<int>& greyedIds) {
  IPanelControls* controls = PanelControls();
  // Without controls or a window the answer is the same -1 as for a menu left without a choice.
  if (!controls || !host.window) return -1;
  const RECT screen = GetVirtualScreen();
  // The height is that of the whole virtual screen, which can span several monitors.
  const int rows = DropListRowsPerColumn(static_cast<int>(items.GetItems().size()), controls->GetMenuRowHeight(),
                                         static_cast<int>(screen.bottom - screen.top), options);
  const POINT at{static_cast<LONG>(host.area.X + 0.5f), static_cast<LONG>(host.area.Y + 0.5f)};
  const UINT chosen = controls->TrackMenu(host.window, at, BuildDropListMenu(items, rows, checkedId, greyedIds));
  // Turns the command back into an id that starts at 0; a value below the first command means that
  // nothing was chosen.
  return chosen >= kFirstDropListCommand ? static_cast<int>(chosen - kFirstDropListCommand) : -1;
}

}  // namespace wb
