// The view loop components: the chain below is drawn several times within one draw, each pass with
// a fresh trigger id and a new loop value on output 1 (so the components below compute anew):
// CInstViewLoop (type id 150) counts from start (input 1) by step (input 2, 1 while unlinked)
// towards end (input 3), as floats or ints; CInstViewArrayLoop (153) walks an array (input 1),
// optionally in reverse (input 2). Output 2 gives the pass's index, output 3 fires before each
// pass and output 4 after the loop. A loop stops after the pass that passes its time limit (60 s
// counting, 300 s walking, 5 s with the short-limit input true); a draw that arrives from below
// while a loop runs is dropped. The value type (Template until a link decides) is saved.
#pragma once

#include <optional>
#include <variant>

#include "components/gui/InstViewBase.h"

// What the two loops share: the value type (the record), typed again whenever a retypable input
// or output 1 changes its links; the pass index; the guard against a draw from below.
class CInstViewLoopBase : public CInstViewBase {
 public:
  using CInstViewBase::CInstViewBase;
  // The value type: one that output 1 may take, else Template.
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  bool CanRetypeOutput(int i) override { return i == 1; }
  void AdaptInputTypes(int inputIndex) override;
  void AdaptOutputTypes(int outputIndex) override;
  // A type the pin may take becomes the value type (an input's by ValueTypeOfInput).
  void SetInputType(int i, int type) override;
  void SetOutputType(int i, int type) override;

 protected:
  // Settles the value type from the links while it is Template and types the pins by it.
  virtual void UpdateTypes() = 0;
  virtual int ValueTypeOfInput(int type) const { return type; }
  // Drops the value kept of the type, before a load and before the type changes.
  virtual void DropValue() {}
  void SetValueType(int type);

  int m_type = 20;  // Template until resolved
  int m_index = 0;
  bool m_looping = false;
};

class CInstViewLoop : public CInstViewLoopBase {
 public:
  using CInstViewLoopBase::CInstViewLoopBase;
  void L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                         const Gdiplus::RectF* clip, int flags, WORD inIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  // The type: Float or Int, else Template.
  wb::ConnectorTypeList GetInputTypes(int i) override;
  wb::ConnectorTypeList GetOutputTypes(int i) override;
  bool CanRetypeInput(int i) override { return i >= 1 && i <= 3; }
  int GetCounterType() const { return m_type; }

 protected:
  void UpdateTypes() override;

 private:
  float m_float = 0.0f;
  int m_int = 0;
};

class CInstViewArrayLoop : public CInstViewLoopBase {
 public:
  using CInstViewLoopBase::CInstViewLoopBase;
  void L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                         const Gdiplus::RectF* clip, int flags, WORD inIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  Gdiplus::PointF R2L_GetPoint(DWORD triggerId, WORD outIndex) override;
  bool CanRetypeInput(int i) override { return i == 1; }
  // The element type: String, Float, Int or Point, else Template; the input carries its array.
  wb::ConnectorTypeList GetInputTypes(int i) override;
  wb::ConnectorTypeList GetOutputTypes(int i) override;
  int GetElementType() const { return m_type; }

 protected:
  void UpdateTypes() override;
  int ValueTypeOfInput(int type) const override;
  void DropValue() override { m_element.reset(); }

 private:
  template <typename T, typename Array>
  void Walk(Array* array, DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
            const Gdiplus::RectF* clip, int flags);
  std::optional<std::variant<CString, float, int, Gdiplus::PointF>> m_element;
};
