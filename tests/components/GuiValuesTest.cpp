// The values of the front panel in-process: the colour component's alpha slider (a drag changes
// the alpha by 40 per grid unit, clamped, and the released drag applies the dragged colour as one
// data change; GetData before it undoes it), the kinds of paint tools the brushes make, and pens
// and fonts of older files built from their inputs, the fallback names of a font, and damaged
// bitmap records; lists of bitmaps; the clipboard paste.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "components/gui/InstBitmapArrays.h"
#include "components/gui/InstBitmapFile.h"
#include "components/gui/InstColours.h"
#include "components/gui/InstFonts.h"
#include "components/gui/InstPaintTools.h"
#include "model/GuiMouseEvent.h"
#include "model/values/ArrayLength.h"
#include "model/values/SharedBitmap.h"
#include "platform/Archive.h"
#include "platform/Clipboard.h"
#include "platform/ColourDialog.h"
#include "platform/WindowBackend.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"
#include "tests/support/MakeKind.h"
#include "tests/support/TestKinds.h"
#include "tests/support/XvfbServer.h"

namespace {

CGuiMouseEvent Mouse(int kind, float x, float y) {
  CGuiMouseEvent e;
  e.m_kind = kind;
  e.m_x = x;
  e.m_y = y;
  return e;
}

// A colour component holding 0x80123456 from a source, sending on to a sink.
struct ColourRig {
  ColourRig() {
    colour = s.Add(static_cast<CInstColor*>(wb::CreateComponentChecked(TypeIds::Color, s.root(), nullptr)));
    source = s.Probe({}, {ConnectorTypes::Colour});
    sink = s.Probe({ConnectorTypes::Colour}, {});
    s.Link(source, 0, colour, 0);
    s.Link(colour, 0, sink, 0);
    source->colour = 0x80123456;
    colour->L2R_TriggerId(s.root()->NewTriggerId(), 0);
  }
  wbtest::Schematic s;
  CInstColor* colour = nullptr;
  wbtest::CProbe* source = nullptr;
  wbtest::CProbe* sink = nullptr;
};

TEST(ColourComponent, AlphaDragIsOneDataChange) {
  ColourRig rig;
  CInstColor* colour = rig.colour;
  wbtest::CProbe* sink = rig.sink;
  ASSERT_EQ(colour->GetColour(), 0x80123456u);
  std::unique_ptr<CStateData> before(colour->GetData());

  struct Step {
    int kind;
    float x;
    Gdiplus::ARGB expected;
  };
  const Step drag[] = {
      {CGuiMouseEvent::LeftDown, 1.0f, 0x80123456},      // in the slider band: the drag starts
      {CGuiMouseEvent::MoveCaptured, 2.0f, 0xA8123456},  // +1 unit: +40
      {CGuiMouseEvent::MoveCaptured, 0.3f, 0x64123456},  // -0.7 unit: -28 (truncated)
      {CGuiMouseEvent::MoveCaptured, 9.0f, 0xFF123456},  // clamped at 255
      {CGuiMouseEvent::MoveCaptured, -9.0f, 0x00123456}, // and at 0
      {CGuiMouseEvent::MoveCaptured, 1.6f, 0x98123456},  // +0.6 unit: +24
      {CGuiMouseEvent::LeftUpCaptured, 1.6f, 0x98123456},
      {CGuiMouseEvent::MoveCaptured, 5.0f, 0x98123456},  // the drag is over
  };
  const size_t triggersBefore = sink->triggers.size();
  for (const Step& step : drag) {
    CGuiMouseEvent e = Mouse(step.kind, step.x, 5.0f);
    colour->OnMouse(&e);
    EXPECT_EQ(colour->GetColour(), step.expected) << "x " << step.x;
  }
  // Only the released drag reaches the output, as one change.
  EXPECT_EQ(sink->triggers.size(), triggersBefore + 1);
  colour->SetData(before.get());
  EXPECT_EQ(colour->GetColour(), 0x80123456u);

  // Outside the band a press starts nothing.
  CGuiMouseEvent press = Mouse(CGuiMouseEvent::LeftDown, 1.0f, 4.2f);
  colour->OnMouse(&press);
  CGuiMouseEvent move = Mouse(CGuiMouseEvent::MoveCaptured, 3.0f, 4.2f);
  colour->OnMouse(&move);
  EXPECT_EQ(colour->GetColour(), 0x80123456u);

  EXPECT_NE(colour->GetItemAt(Gdiplus::PointF(1.375f, 2.0f)), nullptr);
  EXPECT_NE(colour->GetItemAt(Gdiplus::PointF(4.6f, 5.7f)), nullptr);
  EXPECT_EQ(colour->GetItemAt(Gdiplus::PointF(3.625f, 3.0f)), nullptr);
  EXPECT_EQ(colour->GetItemAt(Gdiplus::PointF(0.3f, 5.0f)), nullptr);
}

}  // namespace

namespace {

// The kind of paint tool each brush makes from what its inputs give, and what it was made of.
TEST(Brushes, KindsFromTheirInputs) {
  wbtest::Schematic s;
  auto* linear = wbtest::AddKind<CInstBrushLinearGradient>(s, TypeIds::BrushLinearGradient);
  auto* radial = wbtest::AddKind<CInstBrushRadialGradient>(s, TypeIds::BrushRadialGradient);
  auto* hatch = wbtest::AddKind<CInstBrushHatch>(s, TypeIds::BrushHatch);
  auto* texture = wbtest::AddKind<CInstBrushTexture>(s, TypeIds::BrushTexture);
  wbtest::CProbe* colour = s.Probe({}, {ConnectorTypes::Colour});
  colour->colour = 0xFF336699;
  s.Link(colour, 0, linear, 0);
  s.Link(colour, 0, radial, 0);
  const auto trigger = [&](CInst* c) { c->L2R_TriggerId(s.root()->NewTriggerId(), 0); };

  // No area: a solid brush of the first colour.
  trigger(linear);
  trigger(radial);
  EXPECT_EQ(linear->GetPaintTool().GetKind(), PaintToolKind::Brush);
  EXPECT_EQ(radial->GetPaintTool().GetKind(), PaintToolKind::Brush);
  Gdiplus::ARGB solid = 0;
  static_cast<Gdiplus::SolidBrush*>(radial->GetPaintTool().GetBrush())->GetColor(&solid);
  EXPECT_EQ(solid, 0xFF336699u);

  // A hatch with no colours: black on transparent white.
  trigger(hatch);
  ASSERT_EQ(hatch->GetPaintTool().GetKind(), PaintToolKind::HatchBrush);
  auto* h = static_cast<Gdiplus::HatchBrush*>(hatch->GetPaintTool().GetBrush());
  Gdiplus::ARGB fore = 0, back = 0;
  h->GetForegroundColor(&fore);
  h->GetBackgroundColor(&back);
  EXPECT_EQ(fore, 0xFF000000u);
  EXPECT_EQ(back, 0x00FFFFFFu);

  // No bitmap: an empty paint tool.
  trigger(texture);
  EXPECT_EQ(texture->GetPaintTool().GetKind(), PaintToolKind::None);
}

// The path gradient is centred on its path unless a centre input is linked; with only x linked
// the centre is (x, 0).
TEST(Brushes, RadialCentreOnlyWhenLinked) {
  wbtest::Schematic s;
  auto* radial = wbtest::AddKind<CInstBrushRadialGradient>(s, TypeIds::BrushRadialGradient);
  struct AreaSource : wbtest::CProbe {
    using CProbe::CProbe;
    Gdiplus::RectF rect{1, 2, 4, 6};
    Gdiplus::RectF* R2L_GetArea(DWORD, WORD) override { return &rect; }
  };
  auto* source = s.Add(new AreaSource(s.root(), {}, {ConnectorTypes::Area}));
  s.Link(source, 0, radial, 2);
  radial->L2R_TriggerId(s.root()->NewTriggerId(), 0);
  ASSERT_EQ(radial->GetPaintTool().GetKind(), PaintToolKind::PathGradientBrush);
  auto* brush = static_cast<Gdiplus::PathGradientBrush*>(radial->GetPaintTool().GetBrush());
  // The centre of the ellipse on the area grown by 1/8 unit.
  Gdiplus::PointF centre;
  brush->GetCenterPoint(&centre);
  EXPECT_EQ(centre.X, 3.0f);
  EXPECT_EQ(centre.Y, 5.0f);

  wbtest::CProbe* x = s.Probe({}, {ConnectorTypes::Float});
  x->number = 2.5f;
  s.Link(x, 0, radial, 4);
  radial->L2R_TriggerId(s.root()->NewTriggerId(), 0);
  brush = static_cast<Gdiplus::PathGradientBrush*>(radial->GetPaintTool().GetBrush());
  brush->GetCenterPoint(&centre);
  EXPECT_EQ(centre.X, 2.5f);
  EXPECT_EQ(centre.Y, 0.0f);
}

// A pen of a file before version 159 has no record and is built from its inputs after loading.
TEST(Pens, OlderFilesBuildThePenFromItsInputs) {
  wbtest::Schematic s;
  auto* pen = wbtest::AddKind<CInstPen>(s, TypeIds::Pen);
  wbtest::CProbe* width = s.Probe({}, {ConnectorTypes::Float});
  width->number = 1.75f;
  s.Link(width, 0, pen, 1);
  const std::vector<BYTE> none;
  EXPECT_EQ(wb::test::ReadThrough(none, [&](CArchive& ar) { pen->LoadData(ar, 158); }), 0u);
  EXPECT_EQ(pen->R2L_GetPaintTool(0, 0)->GetKind(), PaintToolKind::None);
  pen->AfterLoad();
  const Gdiplus::Pen* built = pen->R2L_GetPaintTool(0, 0)->GetPen();
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->GetWidth(), 1.75f);
  Gdiplus::ARGB colour = 0;
  built->GetColor(&colour);
  EXPECT_EQ(colour, 0xFF000000u);
}

}  // namespace


namespace {

// Fallback names: cut at commas and line breaks, trimmed; an empty piece only between two cuts
// of the same kind.
TEST(Fonts, FallbackNames) {
  const struct {
    const char* text;
    std::vector<CString> names;
  } cases[] = {
      {"Arial, Verdana", {"Arial", "Verdana"}},
      {"Arial,,Verdana", {"Arial", "", "Verdana"}},
      {"Arial,\nVerdana", {"Arial", "Verdana"}},
      {"Arial\r\n\r\nVerdana", {"Arial", "", "Verdana"}},
      {"Arial\n\r\nVerdana", {"Arial", "Verdana"}},
      {",Arial,", {"Arial"}},
      {"Arial, ,Verdana", {"Arial", "", "Verdana"}},
      {"  Tahoma  ", {"Tahoma"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(wb::SplitFallbackNames(c.text), c.names) << c.text;
}

// A font of a file before version 159 has no record and is built from its inputs after loading;
// an unlinked face keeps the face it had, a size not above 0 is 1.
TEST(Fonts, OlderFilesBuildTheFontFromItsInputs) {
  wbtest::Schematic s;
  auto* font = wbtest::AddKind<CInstFont>(s, TypeIds::Font);
  wbtest::CProbe* style = s.Probe({}, {ConnectorTypes::String});
  style->text = "italic";
  s.Link(style, 0, font, 2);
  const std::vector<BYTE> none;
  EXPECT_EQ(wb::test::ReadThrough(none, [&](CArchive& ar) { font->LoadData(ar, 158); }), 0u);
  font->AfterLoad();
  const CFontInfo* value = font->R2L_GetFont(0, 1.0f, 0);
  EXPECT_EQ(value->GetFamily(), CString("Arial"));
  EXPECT_EQ(value->GetSize(), 1.0f);
  EXPECT_EQ(value->GetStyle(), 2);
}

}  // namespace

namespace {

// A damaged byte count of an inline picture is refused as the end of the record before anything
// is allocated for it; a negative table position leaves no picture.
TEST(BitmapFile, DamagedRecordsAreRefused) {
  wbtest::Schematic s;
  auto* bitmap = wbtest::AddKind<CInstBitmapFile>(s, TypeIds::BitmapFile);
  const std::vector<BYTE> huge = {0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
  EXPECT_THROW(wb::test::ReadThrough(huge, [&](CArchive& ar) { bitmap->LoadData(ar, 175); }), CArchiveException);
  EXPECT_EQ(bitmap->GetEntry(), nullptr);
  // A path gradient's damaged surround-colour count, likewise.
  auto* radial = wbtest::AddKind<CInstBrushRadialGradient>(s, TypeIds::BrushRadialGradient);
  const std::vector<BYTE> colours = {4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  EXPECT_THROW(wb::test::ReadThrough(colours, [&](CArchive& ar) { radial->LoadData(ar, 175); }), CArchiveException);
  const std::vector<BYTE> negative = {0, 0, 1, 0xFE, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(wb::test::ReadThrough(negative, [&](CArchive& ar) { bitmap->LoadData(ar, 175); }), 0u);
  EXPECT_EQ(bitmap->GetEntry(), nullptr);
  // Before version 79 the picture is inline without the flag; a count of 0 is no picture.
  const std::vector<BYTE> older = {0, 0, 0, 0};
  EXPECT_EQ(wb::test::ReadThrough(older, [&](CArchive& ar) { bitmap->LoadData(ar, 78); }), 0u);
  EXPECT_EQ(bitmap->GetEntry(), nullptr);
}

}  // namespace

namespace {

// A source of one picture of a given size, filled with one colour.
struct PictureSource : wbtest::CProbe {
  PictureSource(CInstCustom* parent) : CProbe(parent, {}, {ConnectorTypes::Bitmap}) { Gdiplus::Startup(); }
  std::unique_ptr<CSharedBitmap> picture;
  void Show(int w, int h, Gdiplus::ARGB colour) {
    auto* image = new Gdiplus::Bitmap(w, h, Gdiplus::PixelFormat32bppARGB);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image->SetPixel(x, y, colour);
    picture = std::make_unique<CSharedBitmap>(image);
  }
  CSharedBitmap* R2L_GetBitmap(DWORD, WORD) override { return picture.get(); }
};

// The sizes of a list's pictures, 0 x 0 for an empty entry.
std::vector<std::pair<UINT, UINT>> Sizes(const wb::BitmapArray& list) {
  std::vector<std::pair<UINT, UINT>> sizes;
  for (const CSharedBitmap* entry : list)
    sizes.emplace_back(entry ? entry->GetWidth() : 0, entry ? entry->GetHeight() : 0);
  return sizes;
}

using SizeList = std::vector<std::pair<UINT, UINT>>;

// Setting entries by index: the list grows with empty entries up to the index, an entry set again
// is replaced, no picture leaves the entry empty; an index below 0 or past the array limit changes
// nothing and sends nothing; a clear empties the list and sends nothing. The picked copy follows
// the index, and an index outside the list or an empty entry picks none.
TEST(BitmapLists, SetByIndexAndPick) {
  wbtest::Schematic s;
  auto* list = wbtest::AddKind<CInstBitmapArrayFromBitmap>(s, TypeIds::BitmapArrayFromBitmap);
  auto* pick = wbtest::AddKind<CInstBitmapArrayGetAt>(s, TypeIds::BitmapArrayGetAt);
  auto* source = s.Add(new PictureSource(s.root()));
  wbtest::CProbe* index = s.Probe({}, {ConnectorTypes::Int});
  wbtest::CProbe* pickIndex = s.Probe({}, {ConnectorTypes::Int});
  wbtest::CProbe* sent = s.Probe({ConnectorTypes::Trigger, ConnectorTypes::Trigger}, {});
  s.Link(source, 0, list, 0);
  s.Link(index, 0, list, 1);
  s.Link(list, 0, sent, 0);
  s.Link(list, 1, sent, 1);
  s.Link(list, 0, pick, 0);
  s.Link(pickIndex, 0, pick, 1);
  const auto set = [&](int at) {
    index->integer = at;
    list->L2R_TriggerId(s.root()->NewTriggerId(), 2);
  };
  const auto picked = [&](int at) -> std::pair<UINT, UINT> {
    pickIndex->integer = at;
    pick->L2R_TriggerId(s.root()->NewTriggerId(), 2);
    const CSharedBitmap* p = pick->R2L_GetBitmap(0, 0);
    return p && p->GetBitmap() ? std::make_pair(p->GetBitmap()->GetWidth(), p->GetBitmap()->GetHeight())
                               : std::make_pair(0u, 0u);
  };

  source->Show(5, 3, 0xFF102030);
  set(3);
  EXPECT_EQ(Sizes(list->GetList()), (SizeList{{0, 0}, {0, 0}, {0, 0}, {5, 3}}));
  ASSERT_EQ(sent->triggers.size(), 2u);  // output 0, then output 1, each with its own id
  EXPECT_NE(sent->triggers[0].id, sent->triggers[1].id);

  source->Show(7, 2, 0xFF405060);
  set(1);
  source->Show(9, 9, 0xFF000000);
  set(3);
  EXPECT_EQ(Sizes(list->GetList()), (SizeList{{0, 0}, {7, 2}, {0, 0}, {9, 9}}));
  source->picture.reset();
  set(3);
  EXPECT_EQ(Sizes(list->GetList()), (SizeList{{0, 0}, {7, 2}, {0, 0}, {0, 0}}));

  const size_t sentBefore = sent->triggers.size();
  for (int at : {-1, -100, wb::kMaxArrayLength, 0x7FFFFFFF}) set(at);
  EXPECT_EQ(Sizes(list->GetList()), (SizeList{{0, 0}, {7, 2}, {0, 0}, {0, 0}}));
  EXPECT_EQ(sent->triggers.size(), sentBefore);

  EXPECT_EQ(picked(1), std::make_pair(7u, 2u));
  for (int at : {-1, 0, 3, 4, 1000}) EXPECT_EQ(picked(at), std::make_pair(0u, 0u)) << at;
  // The copy is the picture's own: a later change of the entry leaves it.
  EXPECT_EQ(picked(1), std::make_pair(7u, 2u));
  source->Show(1, 1, 0xFF000000);
  set(1);
  ASSERT_NE(pick->R2L_GetBitmap(0, 0), nullptr);
  EXPECT_EQ(pick->R2L_GetBitmap(0, 0)->GetBitmap()->GetWidth(), 7u);

  list->L2R_TriggerId(s.root()->NewTriggerId(), 4);
  EXPECT_TRUE(list->GetList().empty());
  EXPECT_EQ(sent->triggers.size(), sentBefore + 2);
  EXPECT_EQ(picked(0), std::make_pair(0u, 0u));
}

// The list record: an empty entry is saved as an empty record and loads as nothing, so the saved
// pictures come back in order without gaps; "none" saves every entry empty and loads an empty
// list; a format word not exactly one of the five saves PNG; a damaged count or byte count ends
// at the end of the record, and a picture that does not decode loads as an empty entry in its place.
TEST(BitmapLists, RecordsLoadThePicturesWithoutGaps) {
  wbtest::Schematic s;
  auto* list = wbtest::AddKind<CInstBitmapArrayFromBitmap>(s, TypeIds::BitmapArrayFromBitmap);
  auto* source = s.Add(new PictureSource(s.root()));
  wbtest::CProbe* index = s.Probe({}, {ConnectorTypes::Int});
  wbtest::CProbe* format = s.Probe({}, {ConnectorTypes::String});
  s.Link(source, 0, list, 0);
  s.Link(index, 0, list, 1);
  s.Link(format, 0, list, 3);
  source->Show(4, 2, 0xFF112233);
  list->L2R_TriggerId(s.root()->NewTriggerId(), 2);
  source->Show(3, 6, 0x80445566);
  index->integer = 2;
  list->L2R_TriggerId(s.root()->NewTriggerId(), 2);

  auto* back = wbtest::AddKind<CInstBitmapArrayFromBitmap>(s, TypeIds::BitmapArrayFromBitmap);
  const auto reload = [&](const std::vector<BYTE>& bytes) {
    EXPECT_EQ(wb::test::ReadThrough(bytes, [&](CArchive& ar) { back->LoadData(ar, 175); }), 0u);
    return Sizes(back->GetList());
  };
  const auto saved = [&](const char* word) {
    format->text = word;
    return wb::test::StoreBytes([&](CArchive& ar) { list->SaveData(ar); });
  };
  for (const char* word : {"png", "JPEG", "", "bmp", "tiff"}) {
    const std::vector<BYTE> bytes = saved(word);
    EXPECT_EQ(reload(bytes), (SizeList{{4, 2}, {3, 6}})) << word;
    // Entry 0's bytes start after the count, the present flag and the byte count.
    const bool png = bytes.size() > 13 && bytes[9] == 0x89 && bytes[10] == 'P';
    EXPECT_EQ(png, CString(word) != "bmp" && CString(word) != "tiff") << word;
  }
  // Pixels come back as they were (PNG is lossless; the half-transparent one too).
  Gdiplus::ARGB pixel = 0;
  ASSERT_EQ(reload(saved("png")).size(), 2u);
  ASSERT_NE(back->GetList()[1], nullptr);
  back->GetList()[1]->GetBitmap()->GetPixel(1, 1, &pixel);
  EXPECT_EQ(pixel, 0x80445566u);

  EXPECT_EQ(saved("none"), (wb::test::Bytes().i32(3).u8(0).u8(0).u8(0).data));
  EXPECT_EQ(reload(saved("none")), SizeList{});
  // A present entry whose count is 0 appends nothing; one whose bytes are no picture holds its
  // place as an empty entry.
  EXPECT_EQ(reload(wb::test::Bytes().i32(3).u8(1).i32(0).u8(1).i32(2).u8(7).u8(7).u8(0).data), (SizeList{{0, 0}}));
  // A list loaded over one holds only what the record carries.
  reload(saved("png"));
  EXPECT_EQ(reload(wb::test::Bytes().i32(2).u8(0).u8(1).i32(0).data), SizeList{});

  // A count past the array limit is refused at once; one below it, and a byte count past what is
  // left, end at the end of the record before anything is allocated for them.
  for (const int count : {0x7FFFFFFF, wb::kMaxArrayLength}) {
    const std::vector<BYTE> huge = wb::test::Bytes().i32(count).u8(0).u8(0).data;
    EXPECT_THROW(wb::test::ReadThrough(huge, [&](CArchive& ar) { back->LoadData(ar, 175); }), CArchiveException);
  }
  const std::vector<BYTE> bytes = wb::test::Bytes().i32(1).u8(1).i32(0x7FFFFFF0).u8(1).u8(2).data;
  EXPECT_THROW(wb::test::ReadThrough(bytes, [&](CArchive& ar) { back->LoadData(ar, 175); }), CArchiveException);
}

}  // namespace

namespace {

// Waits (two seconds at most) until the clipboard answers the MIME type.
bool ClipboardAnswers(const char* mimeType, std::vector<BYTE>& out) {
  for (int i = 0; i < 100; ++i) {
    if (wb::ReadClipboard(mimeType, out)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The clipboard through the window layer: headless it holds nothing; on X11 a PNG that xclip
// offers as image/png comes back byte for byte (a large one in INCR parts too), a type the owner
// does not offer is no content, and a paste into the bitmap file component makes the picture.
TEST(BitmapPaste, ClipboardPngThroughTheWindowLayer) {
  wbtest::Schematic s;
  auto* bitmap = wbtest::AddKind<CInstBitmapFile>(s, TypeIds::BitmapFile);
  wbtest::CProbe* sent = s.Probe({ConnectorTypes::Trigger}, {});
  s.Link(bitmap, 0, sent, 0);
  const auto paste = [&] { bitmap->L2R_TriggerId(s.root()->NewTriggerId(), 2); };

  wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
  std::vector<BYTE> bytes;
  EXPECT_FALSE(wb::ReadClipboard("image/png", bytes));
  paste();
  EXPECT_EQ(bitmap->GetEntry(), nullptr);
  EXPECT_TRUE(sent->triggers.empty());

  wb::test::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.Display().empty()) << "Xvfb did not start";
  std::string error;
  auto backend = wb::MakeX11WindowBackend(nullptr, xvfb.Display().c_str(), error);
  ASSERT_TRUE(backend) << error;
  wb::SetWindowBackend(std::move(backend));
  EXPECT_FALSE(wb::ReadClipboard("image/png", bytes));  // no owner yet

  wb::test::TempFolder folder;
  Gdiplus::Startup();
  Gdiplus::Bitmap picture(5, 3, Gdiplus::PixelFormat32bppARGB);
  picture.SetPixel(4, 2, 0xFF336699);
  CLSID png{};
  std::vector<BYTE> pictureBytes;
  ASSERT_GE(Gdiplus::FindImageEncoder(u"image/png", &png), 0);
  ASSERT_TRUE(picture.SaveToMemory(png, pictureBytes));
  const auto offer = [&](const std::string& name, const std::string& content) {
    const std::string path = folder.Write(name, content);
    // xclip keeps the selection from the background until another owner takes it or the
    // server ends.
    wb::test::RunShell("DISPLAY=" + xvfb.Display() + " xclip -selection clipboard -t image/png -i '" + path +
                       "' </dev/null >/dev/null 2>&1 &");
  };
  offer("picture.png", std::string(pictureBytes.begin(), pictureBytes.end()));
  ASSERT_TRUE(ClipboardAnswers("image/png", bytes));
  EXPECT_EQ(bytes, pictureBytes);
  EXPECT_FALSE(wb::ReadClipboard("image/bmp", bytes));
  EXPECT_TRUE(bytes.empty());

  paste();
  ASSERT_NE(bitmap->GetEntry(), nullptr);
  EXPECT_EQ(bitmap->GetEntry()->GetWidth(), 5u);
  EXPECT_EQ(bitmap->GetEntry()->GetHeight(), 3u);
  Gdiplus::ARGB pixel = 0;
  bitmap->GetEntry()->GetBitmap()->GetPixel(4, 2, &pixel);
  EXPECT_EQ(pixel, 0xFF336699u);
  EXPECT_EQ(sent->triggers.size(), 1u);

  // Three megabytes: more than one request carries, so the owner hands it over in parts.
  std::string large(3 << 20, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 2654435761u) >> 13);
  offer("large.png", large);
  std::vector<BYTE> got;
  for (int i = 0; i < 100 && (got.size() != large.size()); ++i) {
    wb::ReadClipboard("image/png", got);
    if (got.size() != large.size()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(got == std::vector<BYTE>(large.begin(), large.end())) << got.size() << " bytes";
  // What does not decode as a picture changes nothing.
  paste();
  EXPECT_EQ(bitmap->GetEntry()->GetWidth(), 5u);
  EXPECT_EQ(sent->triggers.size(), 1u);

  wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
}

}  // namespace

namespace {

// A press on the swatch asks the colour dialog: its red, green and blue with the colour's own
// alpha become the colour as one data change (sent on); a cancelled dialog changes nothing, and
// without a handler or a queued answer the dialog is cancelled. A press beside the swatch asks
// nothing.
TEST(ColourComponent, SwatchAsksTheColourDialog) {
  ColourRig rig;
  CInstColor* colour = rig.colour;
  wbtest::CProbe* sink = rig.sink;
  const size_t before = sink->triggers.size();
  const auto press = [&](float x, float y) {
    CGuiMouseEvent e = Mouse(CGuiMouseEvent::LeftDown, x, y);
    colour->OnMouse(&e);
  };
  wb::QueueColourDialogAnswer(0xFFABCDEFu);  // the dialog's alpha is not the colour's
  press(2.0f, 3.0f);
  EXPECT_EQ(colour->GetColour(), 0x80ABCDEFu);
  EXPECT_EQ(sink->triggers.size(), before + 1);
  wb::QueueColourDialogAnswer(std::nullopt);
  press(3.5f, 2.1f);
  press(2.0f, 3.0f);  // nothing queued: cancelled
  EXPECT_EQ(colour->GetColour(), 0x80ABCDEFu);
  wb::QueueColourDialogAnswer(0x00102030u);
  press(3.7f, 3.0f);  // beside the swatch: the answer stays queued
  EXPECT_EQ(colour->GetColour(), 0x80ABCDEFu);
  Gdiplus::ARGB shown = 0;
  wb::SetColourDialogHandler([&](Gdiplus::ARGB initial) -> std::optional<Gdiplus::ARGB> {
    shown = initial;
    return 0x00445566u;
  });
  press(1.4f, 2.0f);
  wb::SetColourDialogHandler(nullptr);
  EXPECT_EQ(shown, 0x00ABCDEFu);
  EXPECT_EQ(colour->GetColour(), 0x80445566u);
  press(2.0f, 3.0f);  // the answer queued before
  EXPECT_EQ(colour->GetColour(), 0x80102030u);
  EXPECT_EQ(sink->triggers.size(), before + 3);
}

}  // namespace
