// CLinkHandle names one link for the editor, as CItemHandle names an item, and carries the
// editor's operations on links: the path and its bend points, bounds, hit tests and flags.
// CLinkRecord describes a link by its two ends (items and connector numbers) so that it can be
// found or made again. Every operation of an empty handle answers its neutral value.
//
// Grid units are the schematic's (bend points, connector positions); view pixels are grid units
// times the zoom.
#pragma once

#include <vector>

#include "editor/items/ItemHandle.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CLink;

class CLinkHandle {
 public:
  CLinkHandle() = default;
  explicit CLinkHandle(CLink* link) : m_link(link) {}
  CLink* GetLink() const { return m_link; }
  friend bool operator==(const CLinkHandle& a, const CLinkHandle& b) { return a.m_link == b.m_link; }
  friend bool operator!=(const CLinkHandle& a, const CLinkHandle& b) { return a.m_link != b.m_link; }

  // Output position, the bend points, input position (grid units), appended.
  void GetPathPoints(std::vector<Gdiplus::PointF>& points) const;
  std::vector<Gdiplus::PointF> GetBendPoints(float z) const;
  // The bend points (grid units), appended.
  void AppendBendPoints(std::vector<Gdiplus::PointF>& points) const;
  // 0 for a forced-straight link, else the setting "Link Curvature".
  float GetTension() const;
  // The box of the curve through the path points (of the straight line without bend points),
  // times the zoom.
  Gdiplus::RectF GetBounds(float z) const;
  // The point lies on the link drawn `extraWidth` pixels wider than its line; only a link of the
  // open module counts.
  bool HitTest(Gdiplus::PointF view, float z, float extraWidth) const;
  // The link drawn with its line width crosses the rectangle; only a link of the open module.
  bool IntersectsRect(const Gdiplus::RectF& view, float z) const;
  // The segment of the curve (between path points i and i + 1) whose line, 4 pixels wider than
  // drawn, holds the point; -1 for none.
  int HitSegment(Gdiplus::PointF view, float z) const;
  // A bend point at the point (divided by the zoom, rounded) before bend point i of the segment
  // hit, appended after the last; the segment, or -1 (nothing changes) when no segment is hit.
  int InsertBendPoint(Gdiplus::PointF view, float z) const;
  // The distance from the point to the curve (view pixels), with the nearest point of the curve
  // and the unit normal of the segment it lies on; 1e38 without a link.
  float DistanceTo(Gdiplus::PointF view, float z, Gdiplus::PointF* nearest = nullptr, Gdiplus::PointF* normal = nullptr) const;
  void OffsetBendPoints(Gdiplus::PointF gridOffset) const;
  void RemoveBendPoint(int i) const;
  // The point (view pixels) divided by the zoom, rounded and kept within 0 .. 32767.
  void MoveBendPoint(int i, Gdiplus::PointF view, float z) const;
  void SetBendPoints(const std::vector<Gdiplus::PointF>& view, float z) const;
  // The first bend point within the style's proximity (x FloatLinkControlPointProximity x zoom),
  // or -1.
  int FindBendPoint(Gdiplus::PointF view, float z, Gdiplus::PointF* found = nullptr) const;
  bool HasBendPoints() const;
  bool IsForcedStraight() const;
  void SetForcedStraight(bool straight) const;
  bool IsBlockingTriggers() const;
  void SetBlockingTriggers(bool block) const;
  bool IsFrozen() const;
  CItemHandle GetOutputItem() const;
  CItemHandle GetInputItem() const;
  int GetOutputNumber() const;
  int GetInputIndex() const;
  int GetOutputOrder() const;
  int GetInputOrder() const;
  Gdiplus::PointF GetOutputPoint() const;
  Gdiplus::PointF GetInputPoint() const;
  int GetOutputType() const;
  // The link's colour and its accent (contrast) colour at blend factor t; without a link the
  // schematic style's default link colours.
  Gdiplus::ARGB GetColor(float t) const;
  Gdiplus::ARGB GetAccentColor(float t) const;

 private:
  bool InOpenModule() const;
  CLink* m_link = nullptr;
};

class CLinkRecord {
 public:
  CLinkRecord() = default;
  // `outputNumber` counts the from item's inputs first.
  CLinkRecord(const CItemHandle& from, int outputNumber, const CItemHandle& to, int inputIndex);
  explicit CLinkRecord(CLink* link);
  friend bool operator==(const CLinkRecord&, const CLinkRecord&) = default;
  // The first link into the to item's input whose output is the from item's connector; null when
  // there is none.
  CLink* FindLink() const;
  // The editor's rule for a new link from the record's output to its input: equal concrete
  // types; a Template end whose selectable types are none or hold the other end's type; or one
  // of the pairs of concrete types that convert; and never a link that would join poly-stream
  // end points of both kinds. Holding Shift forces any link.
  bool CanLink() const;
  // Whether the link would make one poly-stream network of end points that the voice engine
  // serves and end points that run the poly code themselves (stand-alone ones): only a link
  // between two poly ends, or a poly end and a Template or Stream end, floods the stream
  // networks of both sides (the connectors' visits, relayed by the stream components).
  bool WouldJoinPolyEnds() const;
  // The colour of the from item's output at blend factor t; the default link colour when the
  // record names no such output.
  Gdiplus::ARGB GetColor(float t) const;
  // The same ends at the same places inside `target` as inside `source` (synchronised copies):
  // the output index follows the new from item's input count.
  CLinkRecord Retarget(const CItemHandle& source, const CItemHandle& target) const;

  CItemHandle m_from, m_to;
  int m_outputIndex = -1;
  int m_inputIndex = -1;
};
