// CInstAllEdit (TypeIds::AllEdit_11, AllEdit_29, AllEdit_88, AllEdit_406): the value box of the
// schematic. Its text is a Float, an Int, a String or a Boolean value (the value type, one
// descriptor per type, switched when the user retypes either connector): numbers are typed as
// arithmetic expressions, a Boolean is "True" or anything else. A trigger at input 0 copies the
// incoming value into the box and passes on. Pulls of output 0 answer the value, and a String
// value also as an area, a point, a colour, a font, a string format ("nowrap,centre,bottom"), a
// paint tool or a list ("1,2,3"; points "1,2;3,4"). Float and Int boxes are dragged with the mouse, a Boolean box toggles on a click.
// The value is saved with the box's width.
#pragma once

#include <memory>
#include <optional>

#include "components/text/TextValues.h"
#include "model/InstProperty.h"
#include "model/PanelControlsFace.h"
#include "model/StateData.h"
#include "model/values/FontInfo.h"
#include "model/values/InstTypes.h"
#include "model/values/StringFormatInfo.h"
#include "look/GdiplusNames.h"

// The text of an edit box, for the editor's undo.
class CEditStateData : public CStateData {
 public:
  explicit CEditStateData(const CString& text) : m_text(text) {}
  CStateData* Clone() const override { return new CEditStateData(*this); }
  bool Equals(const CStateData& other) const override {
    return SameStateData(*this, other, [](const CEditStateData& d) { return std::tie(d.m_text); });
  }
  CString m_text;
};

class CInstAllEdit : public CInstProperty, public IPanelEditOwner {
 public:
  CInstAllEdit(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstAllEdit() override;

  // --- typing ---
  void SetInputType(int i, int type) override { SetValueType(type); }
  void SetOutputType(int i, int type) override { SetValueType(type); }
  bool CanRetypeInput(int) override { return true; }
  bool CanRetypeOutput(int) override { return true; }
  wb::ConnectorTypeList GetInputTypes(int i) override;
  wb::ConnectorTypeList GetOutputTypes(int i) override;
  // Float, Int, String or Boolean: takes that type's descriptor and reads the text again under it
  // (without triggers).
  void SetValueType(int type);
  int GetValueType() const { return m_valueType; }

  // --- the value ---
  // Text to value (numbers through the expression evaluator; 0 when the text does not compile),
  // then the text formatted from the value; output 0 fires unless suppressed.
  void ApplyText();
  // Value to text ("%g", "%.8g" with the setting "Display exact floats"; "%d"; "True"/"False").
  void UpdateText();
  const CString& GetText() const { return m_text; }
  // What the in-place editor reports while the user types.
  void OnEditorText(const CString& text);

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD inIndex) override;
  bool QueuesMidi(const CMidiMessage&, int) override { return true; }
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  Gdiplus::RectF* R2L_GetArea(DWORD triggerId, WORD outIndex) override;
  Gdiplus::PointF R2L_GetPoint(DWORD triggerId, WORD outIndex) override;
  Gdiplus::ARGB* R2L_GetColor(DWORD triggerId, WORD outIndex) override;
  CFontInfo* R2L_GetFont(DWORD triggerId, float scale, WORD outIndex) override;
  CStringFormatInfo* R2L_GetStringFormat(DWORD triggerId, WORD outIndex) override;
  CPaintTool* R2L_GetPaintTool(DWORD triggerId, WORD outIndex) override;
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;
  wb::IntArray* R2L_GetIntArray(DWORD triggerId, WORD outIndex) override;
  wb::StringArray* R2L_GetStringArray(DWORD triggerId, WORD outIndex) override;
  wb::PointArray* R2L_GetPointArray(DWORD triggerId, WORD outIndex) override;

  // --- record ---
  // width f32, the property record (flag, editor and its layout), then the value by value type.
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

  // --- editing in the schematic ---
  bool IsResizable() override { return true; }
  bool Resize(Gdiplus::SizeF size) override;
  Gdiplus::RectF GetRect(float zoom) override;
  Gdiplus::RectF GetLabelRect(Gdiplus::PointF position) override;
  bool IsEditField() override { return true; }
  float GetWidth() const { return m_width; }
  // Relative to the component; empty when the descriptor has none.
  Gdiplus::RectF EditAreaRect() const;
  Gdiplus::RectF DragAreaRect() const;
  // A left click toggles a Boolean; on a Float or Int box a press in the drag area starts a drag
  // that moves and releases with the mouse.
  void OnMouse(CGuiMouseEvent* event) override;
  // Where the in-place edit box opens over the edit area, in whole pixels of the schematic
  // window (the parent's view zoom and scroll applied, one pixel in from each side); empty when
  // the descriptor has no edit area.
  // Opens the in-place edit there in the schematic window, all its text selected: the value
  // follows the typing; when it closes a changed text is one undoable edit, and Tab goes on to
  // the next box of the module. False when there is no window or edit area.
  bool BeginEdit();
  void OnPanelEditChanged(const CString& text) override { OnEditorText(text); }
  void OnPanelEditFinished(const CString& initialText, const CString& finalText, bool tabbed) override;
  struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
  };
  PixelBox InPlaceEditRect() const;
  // One step of a drag to the event's point: up raises the value, the distance to the right
  // chooses the step (with Ctrl by decades every 4 grid units; Shift keeps the last step).
  void ApplyDrag(const CGuiMouseEvent& event, bool ctrl, bool shift);
  void EndDrag();
  // Id 0 over the drag area (Float and Int), 1 over the edit area, none elsewhere; the point is
  // relative to the component.
  CMousePositionInfo* GetItemAt(Gdiplus::PointF point) override;
  // The box grown to its width, the property mark, the text, and the drag handle pressed while
  // dragging.
  void DrawBody(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, const Gdiplus::RectF* clip,
                int flags) override;
  void GetOutline(Gdiplus::GraphicsPath* path, Gdiplus::PointF position, float zoom) override;
  bool IsDragging() const { return m_dragging; }
  CStateData* GetData() override { return new CEditStateData(m_text); }

  // --- the property editor: a check box (4003) for Boolean, an edit box (4000) otherwise ---
  UINT EditorModuleId() const override;
  // The editor's output 0, in the value type, becomes the value (a wave of the box's own is
  // ignored); output 0 sends it on.
  void OnEditorOutput(DWORD triggerId, int outputIndex) override;
  void SetData(CStateData* data) override;

 private:
  // A pull's refresh: once per new trigger id, when the wave is not the box's own and its input
  // is linked, the input is read as the pulled kind.
  bool Refreshes(DWORD triggerId);
  const CString& StringValue(DWORD triggerId);
  void SendOwnTrigger();
  void MarkListsStale();

  int m_valueType;
  CString m_text;
  float m_float = 0.0f;
  int m_int = 0;
  bool m_boolean = false;
  CString m_string;
  DWORD m_ownTriggerId = 0xFFFFFFFFu;
  DWORD m_pulledTriggerId = 0xFFFFFFFFu;
  bool m_suppress = false;
  float m_width = 10.0f;
  // The String value read as the other types.
  wb::CTextValues m_values;
  // Dragging.
  bool m_dragging = false;
  float m_dragStep = 0.0f;
  float m_dragStartValue = 0.0f;
  float m_dragStartFloat = 0.0f;  // the exact value the drag began with
  int m_dragStartInt = 0;
  Gdiplus::PointF m_dragStart;
  CMousePositionInfo m_itemAt;
};
