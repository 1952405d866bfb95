// CInstMultiLineEdit (TypeIds::MultiLineEdit, also made as the older TypeIds::MultiLineEdit_25,
// whose record holds only the text): a resizable text box in the schematic. Its body shows the
// text as the code editors draw it; a click opens the editor window over it, and the edit ends as
// one undoable change. Input 0 sets the text from a string or from a MIDI message written out
// ("NOTEON note=60 vel=100 ch=1", while the editor is closed); output 0 gives the text as any
// value type the receiver pulls (components/text/TextValues.h). The text's line flags and top
// line are kept with it.
#pragma once

#include "components/text/TextValues.h"
#include "look/GdiplusNames.h"
#include "model/CodeEditorsFace.h"
#include "model/Inst.h"
#include "model/MultiLineStateData.h"

class CInstMultiLineEdit : public CInst, public IMultiLineEditorOwner {
 public:
  CInstMultiLineEdit(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstMultiLineEdit() override;

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD inIndex) override;
  void AfterLoad() override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  bool Resize(Gdiplus::SizeF size) override;
  bool IsResizable() override { return true; }
  Gdiplus::RectF GetRect(float zoom) override;
  Gdiplus::RectF GetLabelRect(Gdiplus::PointF position) override;
  void DrawBody(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, const Gdiplus::RectF* clip,
                int flags) override;
  void GetOutline(Gdiplus::GraphicsPath* path, Gdiplus::PointF position, float zoom) override;
  void DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) override;
  void OnMouse(CGuiMouseEvent* event) override;
  CMousePositionInfo* GetItemAt(Gdiplus::PointF point) override;
  CStateData* GetData() override { return m_state.Clone(); }
  void SetData(CStateData* data) override;

  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  Gdiplus::RectF* R2L_GetArea(DWORD triggerId, WORD outIndex) override;
  Gdiplus::PointF R2L_GetPoint(DWORD triggerId, WORD outIndex) override;
  Gdiplus::ARGB* R2L_GetColor(DWORD triggerId, WORD outIndex) override;
  CPaintTool* R2L_GetPaintTool(DWORD triggerId, WORD outIndex) override;
  CFontInfo* R2L_GetFont(DWORD triggerId, float scale, WORD outIndex) override;
  CStringFormatInfo* R2L_GetStringFormat(DWORD triggerId, WORD outIndex) override;
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;
  wb::IntArray* R2L_GetIntArray(DWORD triggerId, WORD outIndex) override;
  wb::StringArray* R2L_GetStringArray(DWORD triggerId, WORD outIndex) override;
  wb::PointArray* R2L_GetPointArray(DWORD triggerId, WORD outIndex) override;

  // IMultiLineEditorOwner
  CString GetSnippetCategory() const override { return "Text"; }
  void OnTextChanged(const CMultiLineStateData& state) override;
  void OnEditorClosed(const CMultiLineStateData& before, const CMultiLineStateData& after) override;
  Gdiplus::ARGB GetEditorColour(int index, bool background) override;

  // Sets the text (line flags cleared, top line 0) and fires output 0 with the trigger id; nothing
  // while the editor is open or for the same text.
  void SetText(const CString& text, DWORD triggerId);
  const CMultiLineStateData& GetState() const { return m_state; }
  Gdiplus::SizeF GetContentSize() const { return Gdiplus::SizeF(m_width, m_height); }

 private:
  bool IsEditing() const;
  Gdiplus::RectF TextArea();  // grid units, in the module

  int m_createdAs;
  float m_width = 20.0f, m_height = 8.0f;
  CMultiLineStateData m_state;
  bool m_needsDefault = true;
  bool m_moreBelow = false;
  wb::CTextValues m_values;
  CMousePositionInfo m_itemAt;
};
