// The dialog components.
#include "components/gui/PanelDialogs.h"

#include "engine/RedrawQueue.h"
#include "engine/EngineSchematic.h"
#include "model/Connector.h"
#include "platform/Archive.h"
#include "platform/ColourDialog.h"
#include "platform/Dialogs.h"
#include "util/PathParsing.h"
#include "util/StringUtils.h"

namespace {

// Tells an unlinked input from a linked one that delivers an empty text, so that a caller can put
// its default in place of the former only.
bool PanelDialogsLinked(const CInst& component, int input) {
  CConnectorIn* in = component.GetInput(input);
  return in && in->HasLinks();
}

void PanelDialogsFire(CInst& component, int output, DWORD triggerId) {
  if (CConnectorOut* out = component.GetOutput(output)) out->SendTrigger(triggerId);
}

void RepaintAll(CSynth* engine) {
  if (engine) RedrawsOf(*engine).RedrawImmediately(nullptr, nullptr);
}

// Red and blue exchanged, alpha dropped: ARGB to a Windows colour value and back.
unsigned SwapRedBlue(unsigned colour) { return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu); }

CString Trimmed(CString text) {
  text.Trim();
  return text;
}

}  // namespace

CString DialogStartFolder(CSynth* engine, const CString& text, bool linked) {
  CParsePath path(text, true);
  if (engine) {
    const CString start = FileDialogStartFolderOf(*engine);
    if (path.IsRelative()) path.Parse(path.GetAbsolutePath(start), true, false);
    // A linked text that still names no folder falls back to the start folder; an unlinked one is
    // left as parsed.
    if (path.GetFolder().IsEmpty() && linked) path.Parse(start, true, false);
  }
  return path.GetPath();
}

// --- file and folder ---

void CInstPathDialog::SetData(CStateData* data) {
  // Null data or a state of another class leaves the path as it was and output 0 silent.
  const auto* state = dynamic_cast<CPathDialogStateData*>(data);
  if (!state) return;
  m_path = state->m_path;
  PanelDialogsFire(*this, 0, NewTriggerId());
}

void CInstPathDialog::Answer(const std::optional<CString>& picked) {
  if (picked) {
    // The change is made before output 1 fires, so that a reader of output 0 reacting to that
    // trigger finds the new path.
    PushDataChangeUndo(new CPathDialogStateData(*picked));
    PanelDialogsFire(*this, 1, NewTriggerId());
  } else {
    PanelDialogsFire(*this, 2, NewTriggerId());
  }
  RepaintAll(m_synth);
}

// Takes the text apart at each "|" and builds the pairs anew: ".wav|Text|txt" gives "*.wav|*.wav|"
// for the lone pattern, then "Text|*.txt|" for the description with its bare extension.
CString CInstFileDialog::NormaliseFilter(const CString& filter) {
  CString text = filter, result;
  while (!text.IsEmpty()) {
    CString d = Trimmed(TakeToken(text, "|")), p;
    if (StartsWith(d, ".")) d = "*" + d;
    if (!StartsWith(d, "*.")) {
      p = Trimmed(TakeToken(text, "|"));
      // A blank pattern ends the loop, so pairs after it are dropped together with its
      // description.
      if (p.IsEmpty()) break;
      if (StartsWith(p, ".")) p = "*" + p;
      if (!StartsWith(p, "*.")) p = "*." + p;
    } else {
      p = d;
    }
    result += d + "|" + p + "|";
  }
  return result;
}

CString CInstFileDialog::ExtensionOfFilter(const CString& normalised) {
  CString text = normalised;
  while (!text.IsEmpty()) {
    TakeToken(text, "|");
    const CString pattern = Trimmed(TakeToken(text, "|"));
    // A pattern that begins with "*.*" names no extension, even when others follow it after a ";",
    // and the search moves on to the next pair.
    if (!StartsWith(pattern, "*.") || StartsWith(pattern, "*.*")) continue;
    CString rest = pattern;
    const CString first = Trimmed(TakeToken(rest, ";"));
    // The length test rejects a bare "*."; "*.wav" gives "wav".
    if (first.GetLength() > 2) return first.Mid(2);
  }
  return CString();
}

// Only leading characters go: "*.wav" becomes "wav", while "tar.gz" keeps its inner dot.
CString CInstFileDialog::CleanExtension(const CString& extension) {
  int skip = 0;
  while (skip < extension.GetLength() && CString("|.*?").Find(extension[skip]) >= 0) ++skip;
  return extension.Mid(skip);
}

void CInstFileDialog::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 0) return;
  wb::FileDialogRequest request;
  request.filter = NormaliseFilter(InString(1, triggerId));
  if (request.filter.IsEmpty()) request.filter = "All files (*.*)|*.*|";
  CString extension = InString(6, triggerId);
  // The default filter yields no extension here, and the suggested name then ends at its dot, as
  // "filename.".
  if (extension.IsEmpty()) extension = ExtensionOfFilter(request.filter);
  request.extension = CleanExtension(extension);
  request.fileName = PanelDialogsLinked(*this, 5) ? InString(5, triggerId) : CString("filename.") + request.extension;
  // Saving needs a linked input that delivers 0; with the input unlinked the dialog opens a file.
  request.save = PanelDialogsLinked(*this, 2) && InInt(2, triggerId) == 0;
  request.title = PanelDialogsLinked(*this, 3) ? InString(3, triggerId) : CString("Choose File");
  request.folder = DialogStartFolder(m_synth, InString(4, triggerId), PanelDialogsLinked(*this, 4));
  Answer(wb::ChooseFile(request));
}

void CInstFolderDialog::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 0) return;
  wb::FolderDialogRequest request;
  request.title = PanelDialogsLinked(*this, 1) ? InString(1, triggerId) : CString("Choose Folder");
  request.folder = DialogStartFolder(m_synth, InString(2, triggerId), PanelDialogsLinked(*this, 2));
  Answer(wb::ChooseFolder(request));
}

// --- colour ---

void CInstColorDialog::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 0) return;
  CConnectorIn* initialIn = GetInput(2);
  const Gdiplus::ARGB* initial = initialIn ? initialIn->GetColour(triggerId) : nullptr;
  // The dialog takes and gives red in the third byte, as ARGB does, while the state keeps red
  // lowest: a chosen 0xFF8000 is stored as 0x0080FF. Black counts as a choice, because the test is
  // on the optional and not on its value.
  if (const auto chosen = wb::ChooseColour(initial ? *initial & 0xFFFFFFu : 0)) {
    PushDataChangeUndo(new CColorDialogStateData(SwapRedBlue(*chosen)));
    PanelDialogsFire(*this, 1, triggerId);
    RepaintAll(m_synth);
  } else {
    PanelDialogsFire(*this, 2, triggerId);
  }
}

// Puts the stored colour back in ARGB order under the alpha: 0x0080FF with input 1 unlinked gives
// 0xFFFF8000. Only the low byte of the alpha counts, so 256 acts as 0. The pointer leads to a
// member that the next call overwrites.
Gdiplus::ARGB* CInstColorDialog::R2L_GetColor(DWORD triggerId, WORD) {
  const unsigned alpha = PanelDialogsLinked(*this, 1) ? static_cast<unsigned>(InInt(1, triggerId)) & 0xFFu : 0xFFu;
  m_answer = (alpha << 24) | SwapRedBlue(m_colour);
  return &m_answer;
}

void CInstColorDialog::SetData(CStateData* data) {
  const auto* state = dynamic_cast<CColorDialogStateData*>(data);
  if (!state) return;
  m_colour = state->m_colour & 0xFFFFFFu;
  PanelDialogsFire(*this, 0, NewTriggerId());
}

// Reads three bytes, red first, in the order SaveData writes them, and fires no output.
void CInstColorDialog::LoadData(CArchive& ar, int) {
  BYTE r = 0, g = 0, b = 0;
  ar >> r >> g >> b;
  m_colour = r | (g << 8) | (static_cast<unsigned>(b) << 16);
}

void CInstColorDialog::SaveData(CArchive& ar) {
  ar << static_cast<BYTE>(m_colour & 0xFF) << static_cast<BYTE>((m_colour >> 8) & 0xFF)
     << static_cast<BYTE>((m_colour >> 16) & 0xFF);
}

// --- message box ---

void CInstMsgBox::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 0 || !m_synth) return;
  const CString text = InString(1, NewTriggerId());
  CString caption = InString(2, NewTriggerId());
  const int icon = InInt(3, NewTriggerId()), buttons = InInt(4, NewTriggerId());
  // A caption that is linked but empty stays empty.
  if (caption.IsEmpty() && !PanelDialogsLinked(*this, 2)) caption = "Wirebench";
  // Numbers other than 1 and 2 give the lone OK button.
  UINT type = buttons == 1 ? MB_OKCANCEL : buttons == 2 ? MB_YESNO : MB_OK;
  static const UINT kIcons[] = {0, MB_ICONINFORMATION, MB_ICONQUESTION, MB_ICONWARNING, MB_ICONERROR};
  // The range test keeps the index inside the table; other numbers show no icon.
  if (icon >= 1 && icon <= 4) type |= kIcons[icon];
  // A box that could not be shown keeps the last answer.
  if (const int answer = wb::ShowDialogBox(text, caption, type)) m_result = answer;
  // The answer is stored before the trigger goes out, so that output 0 already reads as the new
  // one.
  PanelDialogsFire(*this, 0, triggerId);
}

// Cancel and No read as false. Before the first box the initial 1, which is IDOK, reads as true.
bool CInstMsgBox::R2L_GetBoolean(DWORD, WORD) { return m_result == IDOK || m_result == IDYES; }
