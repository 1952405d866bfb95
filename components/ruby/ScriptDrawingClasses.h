// The script classes that draw: Font, StringFormat, Pen, Brush, HatchBrush, LinearGradientBrush,
// PathGradientBrush, TextureBrush, GraphicsPath, Transform, CustomLineCap, Bitmap, BitmapData and
// View. They live beside the Ruby component because they read the drawing layer's names of
// GDI+ values (dash styles, caps, alignments, font styles); the Ruby host defines them in their
// place among its classes once they are handed over (CRubyInterpreter::SetDrawingClassDefiner),
// which the component and the start-up do before the Ruby thread starts. Ruby thread only.
#pragma once

#include "ruby/RubyValue.h"

class CPaintTool;
class CFontInfo;
class CRubyInterpreter;
namespace Gdiplus {
class Bitmap;
class CustomLineCap;
class Graphics;
class GraphicsPath;
class Matrix;
class StringFormat;
struct RectF;
}

namespace wb {
// Hands the definitions to the Ruby host (harmless when done before).
void RegisterDrawingScriptClasses();
// Starts the Ruby host with every script class, as the components that need it do when they are
// made (nothing when it runs).
void StartRubyHostForScripts();
// A paint tool from a script value: a Pen or brush object gives a copy of its pen or brush, nil
// gives none (false), any other value a solid brush of its colour.
bool PaintToolFromRuby(RubyValue value, CPaintTool& tool);
// The font of a Font object; null for anything else.
const CFontInfo* RubyFontInfo(RubyValue value);
// A new Font holding a copy of the font; a new Pen or brush object (Brush, HatchBrush,
// LinearGradientBrush, PathGradientBrush, TextureBrush) holding a copy of the paint tool's pen or
// brush, nil for none.
RubyValue NewRubyFont(const CFontInfo& font);
// A new Bitmap holding a copy of the image (nil when the copy fails); the image of a Bitmap object
// (null for anything else or none).
RubyValue NewRubyBitmap(const Gdiplus::Bitmap& image);
const Gdiplus::Bitmap* RubyBitmapImage(RubyValue value);
RubyValue NewRubyPaint(const CPaintTool& tool);
// The cap of a CustomLineCap object; null for anything else and for an object without a cap.
const Gdiplus::CustomLineCap* RubyCustomLineCapOf(RubyValue value);
// The path of a GraphicsPath object (in grid units); null for anything else.
const Gdiplus::GraphicsPath* RubyPathOf(RubyValue value);
// The grid step of a View object; the default grid step (8) for anything else.
float RubyViewGridStep(RubyValue value);
// The format of a StringFormat object; null for anything else.
const Gdiplus::StringFormat* RubyStringFormatOf(RubyValue value);
// A new StringFormat holding a copy of the format (nil before the class is defined).
RubyValue NewRubyStringFormat(const Gdiplus::StringFormat& format);
// A new Transform holding a copy of the matrix; the matrix of a Transform object (null for
// anything else).
RubyValue NewRubyTransform(const Gdiplus::Matrix& matrix);
const Gdiplus::Matrix* RubyTransformOf(RubyValue value);

// A View drawing into a bitmap's picture at the default grid step (the view keeps the bitmap
// object alive); the image may be null (a view that draws nothing).
RubyValue NewBitmapView(Gdiplus::Bitmap* image, RubyValue bitmapObject);
// A View on a surface its caller owns, for the length of one drawing call: the graphics is set
// up so that (0, 0) is the area's corner; the area (grid units) gives the view's position and
// size. EndSurfaceView puts the surface's clip and transform back as they were when the view was
// made and detaches it: the view draws nothing afterwards, however long the script keeps it.
RubyValue NewSurfaceView(Gdiplus::Graphics* graphics, float gridStep, const Gdiplus::RectF& area);
void EndSurfaceView(RubyValue view);

// The definitions, by family (the host calls them in their place through the definer).
// GraphicsPath and CustomLineCap; Transform on its own, the last class the host defines.
void DefinePathClasses(CRubyInterpreter* host);
void DefineTransformClass(CRubyInterpreter* host);
void DefineBitmapClasses(CRubyInterpreter* host);
void DefineViewClass(CRubyInterpreter* host);
}  // namespace wb
