// The script classes that draw: Font, StringFormat, Pen, Brush, HatchBrush, GraphicsPath,
// Transform, Bitmap, BitmapData and View. They live beside the Ruby component because they read the drawing layer's names of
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
class GraphicsPath;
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
// A new Font holding a copy of the font; a new Pen or Brush (or HatchBrush) holding a copy of
// the paint tool's pen or brush, nil for a gradient or texture tool and for none.
RubyValue NewRubyFont(const CFontInfo& font);
// A new Bitmap holding a copy of the image (nil when the copy fails); the image of a Bitmap object
// (null for anything else or none).
RubyValue NewRubyBitmap(const Gdiplus::Bitmap& image);
const Gdiplus::Bitmap* RubyBitmapImage(RubyValue value);
RubyValue NewRubyPaint(const CPaintTool& tool);
// The path of a GraphicsPath object (in grid units); null for anything else.
const Gdiplus::GraphicsPath* RubyPathOf(RubyValue value);
// The grid step of a View object; the default grid step (8) for anything else.
float RubyViewGridStep(RubyValue value);

// The definitions, by family (the host calls them in their place through the definer).
void DefinePathClasses(CRubyInterpreter* host);
void DefineBitmapClasses(CRubyInterpreter* host);
}  // namespace wb
