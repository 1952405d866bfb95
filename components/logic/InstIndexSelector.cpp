/*
 * Turns a text into a list of options, keeps one of them selected and offers the same choice
 * through an optional editor module. UpdateOptions is the centre: the constructor, the load and
 * each trigger go through it, and it leaves in m_changed whether a trigger has to be passed on.
 * Picks arrive by SelectOption from the body or by OnEditorOutput from the editor, and both end in
 * SendBoth. The editor is triggered only while m_editorShown is set, and ToggleEditor sets that
 * flag after the module has been opened.
 */
#include "components/logic/InstIndexSelector.h"

#include <algorithm>
#include <string>

#include "catalogue/ConnectorTypes.h"
#include "engine/RedrawQueue.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/InstProperty.h"
#include "platform/Archive.h"

namespace {

enum : WORD { kOptionsInput = 0, kSortInput = 1, kFindInput = 2 };
enum : WORD { kIndexOutput = 0, kTextOutput = 1, kJoinedOptions = 2 };
// The built-in module of the drop list that edits the choice.
constexpr UINT kEditorModule = 4004;

// The separators of an options text, by kind; a line break pair is found before its line feed.
struct Separator {
  size_t at = std::string::npos;
  int kind = 0;  // 0 none, 1 ",", 2 "\r\n", 3 "\n"
  size_t length = 0;
};

Separator NextSeparator(const std::string& text, size_t from) {
  Separator best;
  const struct {
    const char* text;
    int kind;
  } kinds[] = {{",", 1}, {"\r\n", 2}, {"\n", 3}};
  for (const auto& k : kinds) {
    const size_t at = text.find(k.text, from);
    // Strictly smaller, so a separator that is not found (npos) never replaces the best one, and
    // kind stays 0 when none is left.
    if (at < best.at) best = Separator{at, k.kind, std::char_traits<char>::length(k.text)};
  }
  return best;
}

void SendBoth(CInst* self, DWORD triggerId) {
  for (WORD j : {kIndexOutput, kTextOutput})
    if (CConnectorOut* out = self->GetOutput(j)) out->SendTrigger(triggerId);
}

}  // namespace

CInstIndexSelector::CInstIndexSelector(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstOptionSelector(typeId, parent, position) {
  SetTextInset(0.5f);
  UpdateOptions();
  QueueForAfterLoad();
}

// Walks from separator to separator and remembers the kind of the one before the piece. "a,,b"
// gives "a", "" and "b", as the empty piece has a comma on both sides; "a,\nb" gives only "a" and
// "b", as the kinds 1 and 3 differ.
std::vector<CString> CInstIndexSelector::SplitOptions(const CString& text) {
  std::vector<CString> options;
  const std::string& s = text.str();
  size_t position = 0;
  int before = 0;
  for (;;) {
    const Separator after = NextSeparator(s, position);
    const size_t end = after.kind ? after.at : s.size();
    CString piece(s.substr(position, end - position).c_str());
    // Emptiness is tested before the trim, so a piece of blanks still counts as an option and ends
    // up empty.
    if (!piece.IsEmpty()) options.push_back(piece.Trim(" \t"));
    else if (before && before == after.kind) options.emplace_back();
    if (!after.kind) break;
    position = after.at + after.length;
    before = after.kind;
  }
  return options;
}

bool CInstIndexSelector::UpdateOptions() {
  CConnectorIn* optionsIn = GetInput(kOptionsInput);
  const CString text = optionsIn ? optionsIn->GetString(NewTriggerId()) : CString();
  // Taken before the options or the selection are touched, so the comparison at the end covers the
  // repair as well as the pick by input 2.
  const int remembered = GetFirstSelected();
  m_changed = text != m_optionsText;
  if (m_changed) {
    std::vector<CString> options = SplitOptions(text);
    CConnectorIn* sortIn = GetInput(kSortInput);
    if (sortIn && sortIn->GetBoolean(NewTriggerId()))
      std::sort(options.begin(), options.end(), [](const CString& a, const CString& b) { return a.str() < b.str(); });
    SetOptions(std::move(options));
    m_optionsText = text;
  }
  const int count = GetOptionCount();
  const int selected = GetFirstSelected();
  // The selection is kept by index, not by text: going from "a,b" to "x,y" with index 1 selected
  // leaves "y" selected. An index outside the new list falls back to 0, and an empty list to -1.
  if (count == 0) SetSelected(-1);
  else if (selected >= count || selected < 0) SetSelected(0);
  CConnectorIn* findIn = GetInput(kFindInput);
  if (findIn && findIn->GetLinkCount() > 0) {
    const CString wanted = findIn->GetString(NewTriggerId());
    const int now = GetFirstSelected();
    // A selected option that already equals the wanted text stays. With "a,b,a" and index 2
    // selected, the text "a" keeps 2 instead of jumping to 0.
    const bool keep = now >= 0 && now < count && GetOptions()[static_cast<size_t>(now)] == wanted;
    if (!wanted.IsEmpty() && !keep) {
      const auto& options = GetOptions();
      const auto found = std::find(options.begin(), options.end(), wanted);
      if (found != options.end()) SetSelected(static_cast<int>(found - options.begin()));
    }
  }
  m_changed = m_changed || GetFirstSelected() != remembered;
  return m_changed;
}

// Without notify the outputs stay silent, but a shown editor is still triggered at input 1.
void CInstIndexSelector::SelectOption(int index, bool notify) {
  CInstOptionSelector::SelectOption(index, notify);
  const DWORD id = NewTriggerId();
  if (notify) SendBoth(this, id);
  if (m_editorShown && m_editor) m_editor->L2R_TriggerId(id, 1);
}

int CInstIndexSelector::GetHeight() { return std::max(2 * GetInputCount() + 3, CInstOptionSelector::GetHeight()); }

void CInstIndexSelector::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  UpdateOptions();
  // Stopping here when nothing changed keeps repeated triggers with the same text from travelling
  // further down the links.
  if (!m_changed) return;
  m_changed = false;
  if (!m_synth) return;
  if (IsInCurrentModule()) {
    if (inIndex == kOptionsInput) RedrawsOf(*m_synth).RedrawImmediately(nullptr, nullptr);
    else RedrawsOf(*m_synth).RedrawImmediately(this, nullptr);
  }
  SendBoth(this, triggerId);
  if (m_editorShown && m_editor) {
    m_editor->L2R_TriggerId(triggerId, 3);
    m_editor->L2R_TriggerId(triggerId, 1);
  }
}

int CInstIndexSelector::R2L_GetInt(DWORD, WORD outIndex) {
  if (outIndex != kIndexOutput) return 0;
  // No selection is held as -1 inside; the output answers 0 for it.
  return std::max(0, GetFirstSelected());
}

CString CInstIndexSelector::R2L_GetString(DWORD, WORD outIndex) {
  const auto& options = GetOptions();
  if (outIndex == kTextOutput) {
    const int selected = GetFirstSelected();
    return selected >= 0 && selected < GetOptionCount() ? options[static_cast<size_t>(selected)] : CString();
  }
  if (outIndex != kJoinedOptions || !IsEditorShown()) return CString();
  CString joined;
  for (const CString& option : options) {
    if (option.IsEmpty()) continue;
    if (!joined.IsEmpty()) joined += ",";
    joined += option;
  }
  return joined;
}

void CInstIndexSelector::AfterLoad() { UpdateOptions(); }

CInstIndexSelector::~CInstIndexSelector() {
  // Must come before the members are destroyed, since the call needs the editor that m_editor
  // still owns.
  if (m_editor && !IsSynthClosing()) wb::DropEditorModuleEvents(*m_editor);
}

void CInstIndexSelector::LoadData(CArchive& ar, int fileVersion) {
  CInstOptionSelector::LoadData(ar, fileVersion);
  BYTE shown = 0, hasEditor = 0;
  ar >> shown >> hasEditor;
  m_editorShown = shown != 0;
  // The second flag tells whether a layout follows in the archive; without one, reading on would
  // take bytes of whatever is stored next.
  if (hasEditor == 0) return;
  // The editor and its layout; its module is built when the editor opens.
  if (!m_editor) m_editor = std::make_unique<CPropertyEditor>(this);
  m_editor->Load(ar, fileVersion);
  AddToParentRegisterList();
}

void CInstIndexSelector::SaveData(CArchive& ar) {
  CInstOptionSelector::SaveData(ar);
  // Same order as LoadData reads: the shown flag, then whether a layout follows.
  ar << static_cast<BYTE>(m_editorShown ? 1 : 0) << static_cast<BYTE>(m_editor ? 1 : 0);
  if (m_editor) m_editor->Save(ar);
}

void CInstIndexSelector::OpenEditor() {
  if (m_editor && !m_editor->GetModule()) wb::OpenEditorModule(*m_editor, kEditorModule);
}

void CInstIndexSelector::CloseEditor() {
  if (m_editor) wb::CloseEditorModule(*m_editor);
}

// The flag is tested first, so a shown editor is never handed to DropEditor.
bool CInstIndexSelector::DropPropertyEditor() { return !m_editorShown && wb::DropEditor(m_editor); }

void CInstIndexSelector::TriggerShownEditor(WORD inIndex) {
  if (m_editorShown && m_editor && m_editor->GetModule()) m_editor->L2R_TriggerId(NewTriggerId(), inIndex);
}

void CInstIndexSelector::TriggerEditor() {
  if (!m_synth) return;
  TriggerShownEditor(0);
  TriggerShownEditor(3);
  TriggerShownEditor(1);
}

// The data only has to be non-null; its content is not read here.
void CInstIndexSelector::SetData(CStateData* data) {
  if (!data) return;
  TriggerShownEditor(3);
  TriggerShownEditor(1);
}

// Uses SetSelected rather than SelectOption, which would trigger the editor's input 1 again in
// answer to its own output.
void CInstIndexSelector::OnEditorOutput(DWORD triggerId, int) {
  if (!m_editor) return;
  SetSelected(m_editor->R2L_GetInt(triggerId, 0));
  SendBoth(this, triggerId);
  if (IsInCurrentModule()) Relayout();
}

// Hiding keeps m_editor and its module, so showing it again reuses both. The flag flips before the
// two triggers because TriggerShownEditor ignores a hidden editor.
void CInstIndexSelector::ToggleEditor() {
  if (m_editorShown) {
    RemoveFromParentRegisterList();
  } else {
    if (!m_editor) m_editor = std::make_unique<CPropertyEditor>(this);
    OpenEditor();
    AddToParentRegisterList();
  }
  m_editorShown = !m_editorShown;
  if (m_editorShown) {
    TriggerShownEditor(3);
    TriggerShownEditor(1);
  }
  RelinkProperties();
}

void CInstIndexSelector::RelinkProperties() {
  if (m_synth && m_editor && m_editor->GetModule() && m_parent)
    m_parent->RelinkVisibleOutputs(ConnectorTypes::View, "Properties");
}
