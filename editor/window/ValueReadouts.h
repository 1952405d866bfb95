// The value readouts of the schematic window: the small animated panel that shows what passes
// through a hovered connector or link, one form per family of connector types (a text, an area,
// a colour, a bitmap, MIDI messages, a boolean stream and the oscilloscope of a stream), in a
// frame with the event counter and a pointer to the connector. All sizes follow the zoom z
// (pixels per grid unit); everything is drawn in window pixels. The frame, the counter and the
// pointer fade with the panel's fade factor t; the contents keep their style colours (the text
// form fades its text too).
#pragma once

#include <string>
#include <vector>

#include "platform/CString.h"
#include "platform/gdiplus/Gdiplus.h"

class CConnectorBase;
class CMidiMessage;

namespace wb::readout {

enum class Form { None, Text, Area, Colour, Bitmap, Midi, BooleanStream, Stream, DoubleStream };

// The form of a connector type and the counter its frame shows (0 none, 1 the event count with
// the trigger icon, 2 the message count with the bars icon).
struct FormChoice {
  Form form = Form::None;
  int counterMode = 0;
};
FormChoice FormOfType(int connectorType);

// A stream value as its row shows it: "%.05f" of v and the exponent "+000" when
// 0.01 <= |v| < 10000, else the mantissa and exponent of "%.05e" with a sign and at least three
// exponent digits ("1.23456", "+004"), whatever the C library writes.
struct StreamValueText {
  std::string mantissa, exponent;
  // The exponent shows in the no-exponent colour: it ends in "000".
  bool Plain() const { return exponent.size() >= 3 && exponent.compare(exponent.size() - 3, 3, "000") == 0; }
};
StreamValueText FormatStreamValue(double v);

// The scale of a W x H bitmap in its panel: 11z / H when 19 / 11 > W / H, else 19z / W, at most
// z / 8 (one pixel per pixel at zoom 8).
float BitmapScale(unsigned width, unsigned height, float z);

// The bytes column of a MIDI message: two hex digits per byte, cut to the first 6 digits and "..."
// when longer than 8.
CString MidiBytesColumn(const CMidiMessage& message);

// A colour's alpha multiplied by the fade factor (0..1) and truncated.
Gdiplus::ARGB Faded(Gdiplus::ARGB colour, float t);

// The frame of every form (counter mode m, counter n, anchor a): sizes the box to the content
// rectangle `content` (its wanted size) and the counter, places it in `area` on the anchor's
// side, fills it, draws the counter band, icon and text and the type symbol; then `content` is
// placed in it (shrunk to fit) and `area` becomes the drawn box.
void DrawPanelFrame(Gdiplus::Graphics* g, const CConnectorBase& connector, float z, float t, int m, unsigned long long n,
                    Gdiplus::PointF anchor, Gdiplus::RectF& content, Gdiplus::RectF& area);

// The form of the connector's type drawn into the area beside the anchor, then the pointer to the
// anchor (a straight line to a connector, a curve to a link's point); false for a type without a
// form (nothing drawn). `area` becomes the drawn box.
bool DrawValuePanel(Gdiplus::Graphics* g, CConnectorBase& connector, float z, float t, Gdiplus::PointF anchor,
                    Gdiplus::RectF& area, bool toLink);

// The dash pattern of a rubber band (in pen widths): a band drawn rightwards (sharp) z/2, z/4;
// drawn leftwards z/3, z/6, z/3, z/2.
std::vector<float> BandDashPattern(bool sharp, float z);

}  // namespace wb::readout
