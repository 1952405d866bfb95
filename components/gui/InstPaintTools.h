// The paint tools that the drawing components draw with (sizes and geometry in grid units; the
// drawers scale them to pixels):
//   CInstBrushSolid (TypeIds::BrushSolid): a solid brush of the colour.
//   CInstBrushHatch (TypeIds::BrushHatch): a hatch brush of a style named or numbered 0..52, fore
//     colour (opaque black when none) and back colour (transparent white when none).
//   CInstBrushLinearGradient (TypeIds::BrushLinearGradient): a gradient from colour 1 to colour 2
//     at an angle over the area grown by 1/8 unit on every side, with a wrap mode; a solid brush
//     of colour 1 without an area of non-zero width and height.
//   CInstBrushRadialGradient (TypeIds::BrushRadialGradient): a path gradient over an ellipse, or
//     a rectangle when the shape text holds "rect" (any case), on the grown area: surround and
//     centre colours, focus scales, and a centre point only when an input for it is linked; a
//     solid brush of the centre colour without an area.
//   CInstBrushTexture (TypeIds::BrushTexture): the bitmap as a texture with a wrap mode; an empty
//     paint tool without a bitmap.
//   CInstPen (TypeIds::Pen): a pen of a colour, a width (0.2 unless greater than 0) and a dash
//     style name; a property component. Files before version 159 hold no record: the pen is built
//     from its inputs once the schematic is loaded.
//   CInstPenAttributes (TypeIds::PenAttributes): the colour, width and dash-style name of a pen.
// A brush or pen component rebuilds on a trigger at any input and sends the incoming id on; it
// saves its paint tool, which serves after loading until the next trigger.
#pragma once

#include "components/gui/InstKept.h"
#include "components/gui/InstPropertyValue.h"
#include "model/Inst.h"
#include "model/values/PaintTool.h"

// The base of the five brush kinds.
class CInstBrushBase : public CInst {
 public:
  // Starts GDI+ if nothing has yet: the record loads and the rebuilds make GDI+ brushes.
  CInstBrushBase(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  CPaintTool* R2L_GetPaintTool(DWORD triggerId, WORD outIndex) override { return &m_tool; }
  void LoadData(CArchive& ar, int fileVersion) override { m_tool.Load(ar, fileVersion); }
  void SaveData(CArchive& ar) override { m_tool.Save(ar); }
  const CPaintTool& GetPaintTool() const { return m_tool; }

 protected:
  virtual void Rebuild(DWORD triggerId) = 0;
  // Input i's colour, or `missing` when it gives none.
  Gdiplus::ARGB InColour(int i, DWORD triggerId, Gdiplus::ARGB missing = 0xFF000000) const;
  // Input i's area grown by 1/8 unit on every side; false without an area of non-zero width and
  // height (a NaN counts as non-zero).
  bool GrownArea(int i, DWORD triggerId, Gdiplus::RectF& grown) const;

  CPaintTool m_tool;
};

// The five brush kinds, declared alike: each builds its brush in its Rebuild (InstPaintTools.cpp).
#define WB_BRUSH_KIND(Name)                        \
  class CInstBrush##Name : public CInstBrushBase { \
   public:                                         \
    using CInstBrushBase::CInstBrushBase;          \
                                                   \
   protected:                                      \
    void Rebuild(DWORD triggerId) override;        \
  };
WB_BRUSH_KIND(Solid)
WB_BRUSH_KIND(Hatch)
WB_BRUSH_KIND(LinearGradient)
WB_BRUSH_KIND(RadialGradient)
WB_BRUSH_KIND(Texture)
#undef WB_BRUSH_KIND

class CInstPen : public CInstPropertyValue {
 public:
  CInstPen(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  CPaintTool* R2L_GetPaintTool(DWORD triggerId, WORD outIndex) override { return &m_tool; }
  UINT EditorModuleId() const override { return 4006; }
  // A copy of the paint tool the editor module answers (empty when none); output 0 sends the id.
  void OnEditorOutput(DWORD triggerId, int outputIndex) override;

 protected:
  void Rebuild(DWORD triggerId) override;
  void LoadValue(CArchive& ar, int fileVersion) override { m_tool.Load(ar, fileVersion); }
  void SaveValue(CArchive& ar) override { m_tool.Save(ar); }

 private:
  CPaintTool m_tool;
};

class CInstPenAttributes : public CInstKept {
 public:
  CInstPenAttributes(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstKept(typeId, parent, position, 3) {}
  Gdiplus::ARGB* R2L_GetColor(DWORD triggerId, WORD outIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;

 protected:
  // A copy of the pen at input 0.
  void Keep(DWORD triggerId) override;

 private:
  CPaintTool m_copy;
  Gdiplus::ARGB m_colour = 0xFF000000;
};
