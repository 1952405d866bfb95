// The SVG picture: the placement rules of its modes checked on pixels, what a load does with a
// missing, empty, long or unreadable file, the saved text, and a corpus of every element, path
// command, paint and opacity drawn beside rsvg-convert's picture of the same text.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "components/gui/InstSvg.h"
#include "model/values/SharedBitmap.h"
#include "platform/Archive.h"
#include "platform/gdiplus/Gdiplus.h"
#include "tests/support/ArchiveInMemory.h"
#include "tests/support/MakeKind.h"
#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestKinds.h"
#include "util/SvgReader.h"

namespace {

using namespace ConnectorTypes;
using wbtest::CProbe;

struct SvgRig {
  wbtest::Schematic s;
  CInstSvg* svg = wbtest::MakeKind<CInstSvg>(TypeIds::Svg, s.root());
  CProbe* path = s.Probe({}, {String});
  CProbe* width = s.Probe({}, {Float});
  CProbe* height = s.Probe({}, {Float});
  CProbe* horizontal = s.Probe({}, {String});
  CProbe* vertical = s.Probe({}, {String});
  CProbe* seen = s.Probe({Bitmap, Trigger, Trigger}, {});

  // Width and height are linked only when given (negative: unlinked).
  SvgRig(const std::string& file, float w, float h, const char* hmode, const char* vmode) {
    s.Add(svg);
    path->text = file.c_str();
    width->number = w;
    height->number = h;
    horizontal->text = hmode;
    vertical->text = vmode;
    s.Link(path, 0, svg, 0);
    if (w >= 0) s.Link(width, 0, svg, 1);
    if (h >= 0) s.Link(height, 0, svg, 2);
    s.Link(horizontal, 0, svg, 3);
    s.Link(vertical, 0, svg, 4);
    for (int i = 0; i < 3; ++i) s.Link(svg, i, seen, i);
  }
  void Load() { svg->L2R_TriggerId(svg->NewTriggerId(), 5); }
  Gdiplus::Bitmap* Picture() {
    CSharedBitmap* b = svg->R2L_GetBitmap(svg->NewTriggerId(), 0);
    return b ? b->GetBitmap() : nullptr;
  }
  std::vector<int> Fired() const {
    std::vector<int> outputs;
    for (const auto& t : seen->triggers) outputs.push_back(t.index);
    return outputs;
  }
};

void Write(const std::string& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

Gdiplus::ARGB At(Gdiplus::Bitmap* b, int x, int y) {
  Gdiplus::ARGB c = 0;
  b->GetPixel(x, y, &c);
  return c;
}

constexpr Gdiplus::ARGB kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

// A 100 x 50 red image with a blue line 2 wide along its middle.
const char* const kPicture =
    "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='50'><rect width='100' height='50' fill='#f00'/>"
    "<line x1='0' y1='25' x2='100' y2='25' stroke='blue' stroke-width='2'/></svg>";

TEST(SvgPicture, ModesPlaceAndScaleTheImage) {
  wb::test::TempFolder work;
  const std::string file = work.Path() + "/p.svg";
  Write(file, kPicture);
  struct Probe {
    int x, y;
    Gdiplus::ARGB colour;  // 0: transparent
  };
  struct Case {
    float w, h;
    const char *hmode, *vmode;
    int bw, bh;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      // Scale 2 on both axes, offset (0, 50): the line 4 wide at y 100.
      {200, 200, "fit", "aspect", 200, 200, {{100, 47, 0}, {100, 52, kRed}, {100, 96, kRed}, {100, 99, kBlue}, {100, 100, kBlue},
                                              {100, 103, kRed}, {100, 147, kRed}, {100, 152, 0}}},
      {200, 200, "FIT", "Aspect", 200, 200, {{100, 47, 0}, {100, 52, kRed}, {100, 99, kBlue}, {100, 152, 0}}},
      // Scale 2, offset (50, 0).
      {300, 100, "aspect", "fit", 300, 100, {{48, 20, 0}, {52, 20, kRed}, {248, 20, kRed}, {252, 20, 0}, {150, 49, kBlue}}},
      // Both fit: stretched, the line as wide as the mean of both factors (3 x 1 -> 2 x 2 = 4).
      {300, 50, "fit", "fit", 300, 50, {{1, 1, kRed}, {298, 48, kRed}, {150, 24, kBlue}, {150, 25, kBlue}, {150, 21, kRed}, {150, 28, kRed}}},
      // Natural size, centred.
      {120, 70, "", "", 120, 70, {{8, 30, 0}, {12, 12, kRed}, {108, 58, kRed}, {112, 30, 0}, {50, 8, 0}}},
      // Unlinked: the image's own size; a width of 0.5 makes a bitmap 1 pixel wide.
      {-1, -1, "", "", 100, 50, {{0, 0, kRed}, {99, 49, kRed}}},
      {0.5f, 10, "fit", "fit", 1, 10, {}},
  };
  for (const Case& c : cases) {
    SvgRig rig(file, c.w, c.h, c.hmode, c.vmode);
    rig.Load();
    EXPECT_EQ(rig.Fired(), (std::vector<int>{0, 1})) << c.hmode << "/" << c.vmode;
    Gdiplus::Bitmap* b = rig.Picture();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetWidth(), static_cast<UINT>(c.bw));
    EXPECT_EQ(b->GetHeight(), static_cast<UINT>(c.bh));
    for (const Probe& p : c.probes) {
      const Gdiplus::ARGB got = At(b, p.x, p.y);
      if (p.colour)
        EXPECT_EQ(got, p.colour) << c.w << "x" << c.h << " " << c.hmode << "/" << c.vmode << " at " << p.x << "," << p.y;
      else
        EXPECT_EQ(got >> 24, 0u) << c.w << "x" << c.h << " " << c.hmode << "/" << c.vmode << " at " << p.x << "," << p.y;
    }
  }
}

TEST(SvgPicture, LoadsKeepTheLastGoodPictureAndTheSavedText) {
  wb::test::TempFolder work;
  const std::string good = work.Path() + "/good.svg", empty = work.Path() + "/empty.svg", bad = work.Path() + "/bad.svg";
  Write(good, "<svg width='10.5' height='5.2'><rect width='4' height='4'/></svg>");
  Write(empty, "");
  Write(bad, "<svg><g/></svg>");  // no size and nothing drawn
  SvgRig rig(good, -1, -1, "", "");
  rig.Load();
  Gdiplus::Bitmap* b = rig.Picture();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetWidth(), 11u);
  EXPECT_EQ(b->GetHeight(), 6u);
  // Missing, empty, a folder, unparsable: output 2 for a missing file or a folder, nothing
  // else; the picture stays.
  struct Case {
    std::string file;
    std::vector<int> fired;
  };
  const Case cases[] = {{work.Path() + "/none.svg", {2}}, {work.Path(), {2}}, {empty, {}}, {bad, {}}};
  for (const Case& c : cases) {
    rig.seen->triggers.clear();
    rig.path->text = c.file.c_str();
    rig.Load();
    EXPECT_EQ(rig.Fired(), c.fired) << c.file;
    ASSERT_TRUE(rig.Picture());
    EXPECT_EQ(rig.Picture()->GetWidth(), 11u) << c.file;
  }
  // A picture beyond memory is not made; the text stays for a smaller size.
  rig.width->number = 1e6f;
  rig.height->number = 1e6f;
  rig.s.Link(rig.width, 0, rig.svg, 1);
  rig.s.Link(rig.height, 0, rig.svg, 2);
  rig.svg->L2R_TriggerId(rig.svg->NewTriggerId(), 1);
  EXPECT_EQ(rig.Picture(), nullptr);
  rig.width->number = rig.height->number = 3;
  rig.svg->L2R_TriggerId(rig.svg->NewTriggerId(), 1);
  ASSERT_TRUE(rig.Picture());
  EXPECT_EQ(rig.Picture()->GetWidth(), 3u);
  // A size input drops the rendered picture and fires output 0; the next ask renders again.
  rig.seen->triggers.clear();
  rig.svg->L2R_TriggerId(rig.svg->NewTriggerId(), 3);
  EXPECT_EQ(rig.Fired(), (std::vector<int>{0}));

  // The text is saved with its zero byte and read back; a length beyond the record is refused
  // before anything is read.
  const std::vector<BYTE> saved = wb::test::StoreBytes([&](CArchive& ar) { rig.svg->SaveData(ar); });
  const std::string text = "<svg width='10.5' height='5.2'><rect width='4' height='4'/></svg>";
  ASSERT_EQ(saved.size(), 4 + text.size() + 1);
  EXPECT_EQ(saved[4 + text.size()], 0);
  SvgRig copy(good, -1, -1, "", "");
  EXPECT_EQ(wb::test::ReadThrough(saved, [&](CArchive& ar) { copy.svg->LoadData(ar, 101); }), 0u);
  ASSERT_TRUE(copy.Picture());
  EXPECT_EQ(copy.Picture()->GetWidth(), 11u);
  EXPECT_ANY_THROW(
      wb::test::ReadThrough(wb::test::Bytes().i32(0x7FFFFFFF).u8('<').data, [&](CArchive& ar) { copy.svg->LoadData(ar, 101); }));
}

TEST(SvgPicture, AFileLongerThanTheLimitIsCutAndWhatRemainsParses) {
  wb::test::TempFolder work;
  const std::string file = work.Path() + "/long.svg";
  std::string text = "<svg width='8' height='8'><rect width='8' height='8' fill='lime'/><!--";
  text.append(CInstSvg::kMaxText, 'x');
  text += "--><rect width='8' height='8' fill='red'/></svg>";
  Write(file, text);
  SvgRig rig(file, -1, -1, "", "");
  rig.Load();
  EXPECT_EQ(rig.Fired(), (std::vector<int>{0, 1}));
  ASSERT_TRUE(rig.Picture());
  EXPECT_EQ(At(rig.Picture(), 4, 4), 0xFF00FF00u);
  EXPECT_EQ(wb::test::StoreBytes([&](CArchive& ar) { rig.svg->SaveData(ar); }).size(), 4 + CInstSvg::kMaxText + 1);
}

}  // namespace

namespace {

// Twelve cells of 40 x 40 user units in a view box drawn at twice its size, in points.
const char* const kCorpus = R"svg(<?xml version="1.0"?>
<!-- every element, path command, paint and opacity -->
<svg xmlns="http://www.w3.org/2000/svg" width="240pt" height="180pt" viewBox="0 0 160 120">
  <rect x="4" y="4" width="32" height="24" fill="#3a7" stroke="navy" stroke-width="2"/>
  <rect x="44" y="6" width="32" height="28" rx="8" ry="5" fill="orange" stroke="#000" stroke-width="1.5pt"/>
  <circle cx="100" cy="20" r="14" fill="rgb(200,40,90)" stroke="blue" stroke-width="4" stroke-opacity="0.5"/>
  <ellipse cx="140" cy="20" rx="16" ry="9" fill="teal" fill-opacity="0.4"/>
  <g fill="none" stroke="maroon" stroke-width="2">
    <line x1="4" y1="44" x2="36" y2="76"/>
    <polyline points="4,76 12,50 20,70 28,46 36,60"/>
  </g>
  <polygon points="60,42 70,78 44,56 76,56 50,78" fill="purple" fill-rule="evenodd"/>
  <path d="M84 44 L100 44 H116 V60 l-8 8 h-8 v-8 z m4 20 l6 8 l-10 0 Z" fill="#c33" stroke="black"/>
  <path d="M124 76 C124 44 156 44 156 60 S140 76 132 70 c-4 -2 -6 -6 -8 -6" fill="gold" stroke="green" stroke-width="1.5"/>
  <path d="M4 116 Q12 84 20 100 T36 100 q-8 16 -16 12 t-16 4" fill="#48f" stroke="#222"/>
  <path d="M44 100 A12 8 0 0 1 68 100 a12 12 0 1 1 -24 0 Z M56 90 A6 6 30 1 0 62 96 z" fill="lime" stroke="black"
        fill-rule="evenodd"/>
  <g transform="translate(100 100) rotate(30) scale(1.2)" style="fill: rgb(100%, 50%, 0%); stroke: #036; stroke-width: 2">
    <rect x="-10" y="-10" width="20" height="20"/>
  </g>
  <path d="M124 84 h32 v32 h-32 z M132 92 v16 h16 v-16 z" fill="#906" opacity="0.8"/>
  <rect x="0" y="0" width="5" height="5" fill="red" display="none"/>
</svg>
)svg";

// A picture composed over white, as red, green and blue (0..255) at a pixel.
void OverWhite(Gdiplus::Bitmap* b, int x, int y, int rgb[3]) {
  const Gdiplus::ARGB c = At(b, x, y);
  const int a = static_cast<int>(c >> 24);
  for (int k = 0; k < 3; ++k) {
    const int v = static_cast<int>((c >> (16 - 8 * k)) & 0xFF);
    rgb[k] = (v * a + 255 * (255 - a) + 127) / 255;
  }
}

}  // namespace

TEST(SvgPicture, TheCorpusMatchesRsvgConvert) {
  wb::test::TempFolder work;
  const std::string file = work.Path() + "/corpus.svg", reference = work.Path() + "/rsvg.png";
  Write(file, kCorpus);
  const auto r = wb::test::RunShell("rsvg-convert " + file + " -o " + reference);
  ASSERT_EQ(r.status, 0) << r.out;
  Gdiplus::Startup();
  std::unique_ptr<Gdiplus::Bitmap> theirs(Gdiplus::Bitmap::FromFile(reference.c_str()));
  ASSERT_TRUE(theirs);
  SvgRig rig(file, -1, -1, "", "");
  rig.Load();
  Gdiplus::Bitmap* ours = rig.Picture();
  ASSERT_TRUE(ours);
  ASSERT_EQ(ours->GetWidth(), 320u);
  ASSERT_EQ(ours->GetHeight(), 240u);
  ASSERT_EQ(theirs->GetWidth(), 320u);
  ASSERT_EQ(theirs->GetHeight(), 240u);
  // Per cell of 80 x 80 pixels: the same picture but for the smoothing of a few edge pixels.
  for (int cy = 0; cy < 3; ++cy)
    for (int cx = 0; cx < 4; ++cx) {
      double sum = 0;
      int worstOfCell = 0;
      for (int y = cy * 80; y < cy * 80 + 80; ++y)
        for (int x = cx * 80; x < cx * 80 + 80; ++x) {
          int a[3], b[3];
          OverWhite(ours, x, y, a);
          OverWhite(theirs.get(), x, y, b);
          int worst = 0;
          for (int k = 0; k < 3; ++k) {
            sum += std::abs(a[k] - b[k]);
            worst = std::max(worst, std::abs(a[k] - b[k]));
          }
          worstOfCell = std::max(worstOfCell, worst);
        }
      const double mean = sum / (80.0 * 80.0 * 3.0);
      EXPECT_LT(mean, 0.5) << "cell " << cx << "," << cy;
      EXPECT_LE(worstOfCell, 24) << "cell " << cx << "," << cy;
    }
}

// A view box wider than floats reach makes radii of no finite size: the shapes still parse, and an
// arc that cannot be followed is its straight line rather than a count of segments taken from NaN
// (which the sanitizer tree stops on).
TEST(SvgPicture, RadiiBeyondTheFloatRangeStillParse) {
  const std::string text =
      R"(<svg width="4cm" height="30mm" viewBox="2 0 1999999999999999999999999960 120">)"
      R"(<circle cx="50" cy="20" r="10%"/><ellipse cx="80" cy="20" rx="1e39" ry="4"/>)"
      R"(<path d="M 0 0 A 1e38 1e38 0 1 1 3e38 5"/></svg>)";
  wb::svg::Image image;
  ASSERT_TRUE(wb::svg::Parse(text.data(), text.size(), image));
}
