// CPaintTool: the value of "Paint Tool" connectors: one GDI+ pen or one brush of five kinds
// (solid, linear gradient, path gradient, hatch, texture). Producers own one and hand out a
// pointer; drawers ask it for a pen or brush scaled to their surface. Its record is saved
// inside the records of the components that produce it.
//
// The two gradient kinds are always CPtLinearGradientBrush and CPtPathGradientBrush, which keep
// what GDI+ cannot report but the record needs (the angle; the boundary path or points).
//
// Script values to and from paint tools (the Pen and brush script classes) live with those
// classes: PaintToolFromRuby and NewRubyPaint, components/ruby/ScriptDrawingClasses.h.
#pragma once

#include <vector>

#include "platform/Archive.h"
#include "platform/gdiplus/Gdiplus.h"

namespace PaintToolKind {
enum : int {
  None = 0,
  Pen = 1,
  Brush = 2,
  LinearGradientBrush = 3,
  PathGradientBrush = 4,
  HatchBrush = 5,
  TextureBrush = 6,
};
}

// A linear gradient that remembers the angle it was made with.
class CPtLinearGradientBrush : public Gdiplus::LinearGradientBrush {
 public:
  CPtLinearGradientBrush(const Gdiplus::RectF& rect, Gdiplus::ARGB c1, Gdiplus::ARGB c2, float angle,
                         BOOL isAngleScalable = FALSE);
  Gdiplus::Brush* Clone() const override;
  float GetAngle() const { return m_angle; }

 private:
  CPtLinearGradientBrush(Gdiplus::GpBrush* native, float angle) : LinearGradientBrush(native), m_angle(angle) {}
  float m_angle;
};

// A path gradient that keeps the path or the points it was made from.
class CPtPathGradientBrush : public Gdiplus::PathGradientBrush {
 public:
  CPtPathGradientBrush(const Gdiplus::PointF* points, int count, Gdiplus::WrapMode wrap);
  explicit CPtPathGradientBrush(const Gdiplus::GraphicsPath* path);
  ~CPtPathGradientBrush() override;
  Gdiplus::Brush* Clone() const override;
  const Gdiplus::GraphicsPath* GetKeptPath() const { return m_path; }
  const std::vector<Gdiplus::PointF>& GetKeptPoints() const { return m_points; }

 private:
  explicit CPtPathGradientBrush(Gdiplus::GpBrush* native) : PathGradientBrush(native) {}
  Gdiplus::GraphicsPath* m_path = nullptr;
  std::vector<Gdiplus::PointF> m_points;
};

class CPaintTool {
 public:
  CPaintTool() = default;
  CPaintTool(const CPaintTool& other);
  CPaintTool& operator=(const CPaintTool& other);
  ~CPaintTool() { Clear(); }

  void Clear();
  int GetKind() const { return m_kind; }
  // Kind 1 only.
  Gdiplus::Pen* GetPen() const { return m_kind == PaintToolKind::Pen ? m_pen : nullptr; }
  // Kinds 2 to 6 only.
  Gdiplus::Brush* GetBrush() const;
  // Take ownership (after clearing): a pen makes kind 1, a brush the kind given.
  void SetPen(Gdiplus::Pen* pen);
  void SetBrush(Gdiplus::Brush* brush, int kind);

  // A pen or brush for a surface at `zoom` pixels per unit whose origin lies at `offset`
  // pixels; owned by the paint tool until the next call of the same operation.
  Gdiplus::Pen* GetScaledPen(Gdiplus::PointF offset, float zoom);
  Gdiplus::Brush* GetScaledBrush(Gdiplus::PointF offset, float zoom);

  void Load(CArchive& ar, int fileVersion);
  void Save(CArchive& ar) const;

 private:
  int m_kind = PaintToolKind::None;
  Gdiplus::Pen* m_pen = nullptr;
  Gdiplus::Pen* m_scaledPen = nullptr;
  Gdiplus::Brush* m_brush = nullptr;
  Gdiplus::Brush* m_scaledBrush = nullptr;
};

// --- sub-records shared with the components that store drawing values ---
Gdiplus::PointF LoadPointFromArchive(CArchive& ar);
void SavePointToArchive(CArchive& ar, const Gdiplus::PointF& point);
Gdiplus::RectF LoadRectFromArchive(CArchive& ar);
void SaveRectToArchive(CArchive& ar, const Gdiplus::RectF& rect);
// A new path (empty, of the stored fill mode, for a count of 0 or less).
Gdiplus::GraphicsPath* LoadPathFromArchive(CArchive& ar);
void SavePathToArchive(CArchive& ar, const Gdiplus::GraphicsPath* path);
// Null for a byte count of 0 or bytes that do not decode; the record is read in full.
Gdiplus::Image* LoadImageFromArchive(CArchive& ar);
Gdiplus::Bitmap* LoadBitmapFromArchive(CArchive& ar);
// The same; `hadBytes` tells whether the record's byte count was above 0.
Gdiplus::Bitmap* LoadBitmapFromArchive(CArchive& ar, bool& hadBytes);
// Encodes with the encoder of the MIME type; a failed encoding writes the count 0.
void SaveImageToArchive(CArchive& ar, const Gdiplus::Image* image, const char16_t* mimeType);
