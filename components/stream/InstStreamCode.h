// CInstStreamCode: the component in which a user writes audio-rate code. One class serves two
// kinds: TypeIds::StreamCodeDsp, the DSP code component, whose text is in the DSP language and is
// translated into assembler text before it is assembled, and TypeIds::StreamCodeAsm, the
// assembler code component, whose text is assembled as it stands.
//
// The pins follow the code, not the kind: output 0 is the kind's String output (the listing), and
// every stream input and output that the compiled code declares becomes a pin with the declared
// type and name (inputs 0..m-1, outputs 1..n). Pins the code no longer declares are parked for
// reuse, but only when nothing is linked to them, so that editing the code never loses a link.
// Declared Stream, StreamBoolean and StreamDouble pins adapt to the poly or mono stream they are
// wired to; declared poly and mono pins are fixed and push their type upstream.
//
// The saved record carries the text (the committed editor state) and the compiled code object as
// it was loaded or assembled: the offsets the engine gives its variables are not saved.
// Loading at the current file version in a build of the same target takes the saved code as it
// is; any other record is discarded and the code is compiled again from the text, so that an
// exported product (which saves no text) runs without ever translating or assembling.
//
// A text that does not translate or assemble leaves an empty code object and sets the error
// mark (the component's and its module's); a text that compiles clears it. Errors of the
// translator never leave the component: they become the mark and the compile error text.
#pragma once

#include <memory>
#include <vector>

#include "components/stream/InstStreamBase.h"
#include "look/GdiplusNames.h"
#include "model/CodeEditorsFace.h"
#include "model/MultiLineStateData.h"

class CConnectorIn;
class CConnectorOut;
class CCompiledCode;

namespace wb {
class CodeInputBinding;
// The setting "Compile as you type": the code components compile each change while their code is
// edited, not only when editing ends. Off until the settings object binds it.
bool CompileAsYouType();
void BindCompileAsYouTypeSetting(bool* member);
}

class CInstStreamCode : public CInstStreamBase, public IMultiLineEditorOwner {
 public:
  CInstStreamCode(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine = nullptr);
  ~CInstStreamCode() override;

  // 1 for the DSP code component (TypeIds::StreamCodeDsp), 0 for the assembler code component.
  int GetLanguage() const { return m_language; }
  // The text that is assembled next: DSP text while a translation is pending, assembler text
  // afterwards.
  const CString& GetCodeText() const { return m_codeText; }
  bool IsTranslationPending() const { return m_translationPending != 0; }
  // The committed state of the text (what the editor shows and what is saved).
  const CMultiLineStateData& GetEditorState() const { return m_editorState; }
  // Why the last compile failed (a syntax error and where, or an internal error of the
  // translator); empty after a clean compile.
  const CString& GetCompileError() const { return m_compileError; }
  // What output 0 gives, for the hover text of its pin, which has no name of its own.
  CString GetListingHelp() const {
    return m_language ? "the assembler text that the DSP code translates to"
                      : "the assembled code: its instructions and variables";
  }
  float GetWidth() const { return m_width; }
  float GetHeight() const { return m_height; }
  int GetStreamKind() const { return m_streamKind; }
  const std::vector<CConnectorIn*>& GetParkedInputs() const { return m_parkedInputs; }
  const std::vector<CConnectorOut*>& GetParkedOutputs() const { return m_parkedOutputs; }
  bool FiresListingAfterLoad() const { return m_fireListingAfterLoad != 0; }

  // --- compilation ---
  // A new code object (owned by the caller) for the target: a pending translation is done first
  // (the code text becomes the generated assembler text), then the text is assembled.
  CCompiledCode* AssembleForTarget(int target);
  // With an engine, under the global engine mutex: the code object is replaced by the text
  // assembled for this build's target, the pins are rebuilt and the array inputs bound.
  void Compile();
  // Every variable named after a value input (arrays, memory; not streams) reads that input.
  void BindConnectorVariables();
  // The value of a value input reaches the processes that run the code.
  void PushInputValue(DWORD passId, int inputIndex);
  // Adaptable pins follow the incoming stream type (sent upstream with the pass id).
  void RetypeStreamPins(int incomingType, DWORD passId);
  // Pins from the code object's inputs and outputs; surplus pins are parked unless kept.
  void RebuildPins(bool keepSurplus);

  // --- CInst operations ---
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  void AfterLoad() override;
  bool Resize(Gdiplus::SizeF size) override;
  bool IsResizable() override { return true; }
  Gdiplus::RectF GetRect(float zoom) override;
  Gdiplus::RectF GetLabelRect(Gdiplus::PointF position) override;
  void AdaptInputTypes(int inputIndex) override;
  void AdaptOutputTypes(int outputIndex) override;
  bool IsOutputStream(int outputIndex) override;
  // Takes the state (text, line flags, top line) as the undo and redo of a code edit do, and
  // compiles it; the listing output then fires.
  void SetData(CStateData* data) override;
  void R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD outIndex) override;
  int R2L_GetOffset(DWORD passId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void L2R_ReLink2(DWORD passId, WORD inIndex) override;
  void R2L_SetInOutType(DWORD passId, int type, WORD outIndex) override;

  // An input variable is named after a stream input of the code, an output variable after any
  // output of the code.
  bool IsOutputVarName(const CString& name) override;
  bool IsInputVarName(const CString& name) override;

  // Schematic style entries of the code colours: the editor palette (index 0..15, text or
  // background) and the token colours (-1 for a kind the language does not have).
  int GetEditorColourEntry(int index, bool background) const;
  int GetTokenColourEntry(int kind, bool background) const;

  // The code view in the body and the editor window that opens over it.
  void DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) override;
  CMousePositionInfo* GetItemAt(Gdiplus::PointF point) override;
  void OnMouse(CGuiMouseEvent* event) override;
  CStateData* GetData() override { return m_editorState.Clone(); }
  // Opens the editor window over the code area with the caret at a point (grid units relative to
  // the schematic; negative: none). False without a window that shows the engine.
  bool OpenCodeEditor(Gdiplus::PointF at);

  // IMultiLineEditorOwner
  CString GetSnippetCategory() const override { return m_language ? "Dsp" : "Asm"; }
  void ParseText(const CString& text, std::vector<CTextColourRanges>& lines, int& errorLine) override;
  void OnTextChanged(const CMultiLineStateData& state) override;
  void OnEditorClosed(const CMultiLineStateData& before, const CMultiLineStateData& after) override;
  Gdiplus::ARGB GetEditorColour(int index, bool background) override;
  Gdiplus::ARGB GetTokenColour(int kind, bool background) override;

 private:
  // Whether this kind's code text and line flags are absent from the records (exported schematic).
  bool IsExportedSchematic() const;
  // Reuses the first parked pin or makes a new one at the pin position of its index.
  CConnectorIn* AddCodeInput(int type);
  CConnectorOut* AddCodeOutput(int type);
  // The pins as RebuildPins makes them, on the current code object; true when pins came or went.
  bool CompletePins(bool keepSurplus);
  bool IsAdaptableCodeOutput(int codeOutput) const;
  bool IsStreamInputName(const CString& name) const;
  // The text for the code object: translated when pending. False, with the reason in
  // m_compileError, when the translation failed.
  bool TranslatePending();
  // The code object becomes this one (owned; null: none), and its record as it stands now is
  // what the component saves while it lasts.
  void TakeCode(CCompiledCode* code);
  // The code object becomes the text assembled for this build's target; the error mark follows.
  void AssembleOwnCode();
  // The error mark after a syntax check of the text (errorOffset: its first error, -1 none): a
  // text that does not parse marks the component; one that parses clears the mark unless the
  // last compile failed.
  void MarkSyntax(int errorOffset);
  void LoadOldRecord(CArchive& ar, int fileVersion);
  void UpgradeOldText(int fileVersion);
  void ReadLineFlags(CArchive& ar, bool positional);

  CString m_codeText;
  int m_translationPending = 0;
  int m_language = 0;
  CMultiLineStateData m_editorState;
  BYTE m_drawn = 0;
  BYTE m_fireListingAfterLoad = 1;
  BYTE m_new = 1;
  float m_width = 0.0f;
  float m_height = 0.0f;
  std::vector<CConnectorIn*> m_parkedInputs;
  std::vector<CConnectorOut*> m_parkedOutputs;
  int m_streamKind;
  CString m_compileError;
  std::vector<BYTE> m_codeRecord;  // the code object's record from before the engine bound it
  std::vector<std::unique_ptr<wb::CodeInputBinding>> m_inputBindings;
  bool m_moreBelow = false;  // the code view has lines below the drawn ones
  CMousePositionInfo m_itemAt;
};
