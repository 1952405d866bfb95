// The components that open a modal dialog when input 0 is triggered (platform/Dialogs.h,
// platform/ColourDialog.h):
//   CInstFileDialog (TypeIds::FileDialog): a file to open, or with input 2 linked and 0 a name to
//   save; the filter text "Description|pattern|..." is put in order first.
//   CInstFolderDialog (TypeIds::FolderDialog): a folder.
//   CInstColorDialog (TypeIds::ColorDialog): a colour, given with the alpha of input 1; saved.
//   CInstMsgBox (TypeIds::MsgBox): a message box whose OK or Yes makes output 0 true; output 0
//   fires also when no box could be shown, with the last answer.
// A picked value is one undoable change of the editor (CInst::PushDataChangeUndo), made through
// SetData at once where no window keeps the edits; then the picked trigger fires.
#pragma once

#include <optional>

#include "model/Inst.h"
#include "model/TriggerKind.h"
#include "model/StateData.h"
#include "platform/CString.h"

// The file or folder a file or folder dialog picked.
class CPathDialogStateData : public CStateData {
 public:
  explicit CPathDialogStateData(const CString& path) : m_path(path) {}
  CStateData* Clone() const override { return new CPathDialogStateData(*this); }
  bool Equals(const CStateData& other) const override {
    return SameStateData(*this, other, [](const CPathDialogStateData& d) { return std::tie(d.m_path); });
  }
  CString m_path;
};

class CColorDialogStateData : public CStateData {
 public:
  explicit CColorDialogStateData(unsigned colour) : m_colour(colour) {}
  CStateData* Clone() const override { return new CColorDialogStateData(*this); }
  bool Equals(const CStateData& other) const override {
    return SameStateData(*this, other, [](const CColorDialogStateData& d) { return std::tie(d.m_colour); });
  }
  unsigned m_colour;  // red, green, blue in the low three bytes, red lowest
};

// The folder a dialog starts in: the text as a folder, made absolute against the engine's file
// dialog start folder when relative; the start folder itself when the text was linked but names
// no folder. Empty: the dialog's own choice.
CString DialogStartFolder(CSynth* engine, const CString& text, bool linked);

// What the file and folder dialogs share: the picked path on output 0, kept as the component's data.
class CInstPathDialog : public CInst {
 public:
  using CInst::CInst;
  CString R2L_GetString(DWORD, WORD) override { return m_path; }
  CStateData* GetData() override { return new CPathDialogStateData(m_path); }
  // Takes the picked path and fires output 0.
  void SetData(CStateData* data) override;

 protected:
  // The dialog's answer: a picked path is one undoable change and fires output 1; none fires
  // output 2. The panel is repainted either way.
  void Answer(const std::optional<CString>& picked);

 private:
  CString m_path;
};

class CInstFileDialog : public CInstPathDialog {
 public:
  using CInstPathDialog::CInstPathDialog;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;

  // "Description|pattern|" pairs; a lone pattern is its own description, a bare extension
  // becomes "*.ext", a description without pattern at the end is dropped.
  static CString NormaliseFilter(const CString& filter);
  // The extension of the first pattern that names one ("*.wav;*.mp3" gives "wav"); empty when none.
  static CString ExtensionOfFilter(const CString& normalised);
  // The extension without the "|", ".", "*" and "?" it starts with.
  static CString CleanExtension(const CString& extension);
};

WB_TRIGGER_KIND(CInstFolderDialog, CInstPathDialog)

class CInstColorDialog : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  Gdiplus::ARGB* R2L_GetColor(DWORD triggerId, WORD outIndex) override;
  CStateData* GetData() override { return new CColorDialogStateData(m_colour); }
  void SetData(CStateData* data) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

 private:
  unsigned m_colour = 0;  // red lowest
  Gdiplus::ARGB m_answer = 0xFF000000u;
};

class CInstMsgBox : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;

 private:
  int m_result = 1;  // the OK answer
};
