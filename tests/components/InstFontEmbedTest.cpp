// The font-embed component: the files of every such component fill the engine's font table in the
// editing environment, each reports whether all its files loaded, a file named twice (in another
// case) loads once, the table keeps the bytes an export writes, and exported products only send
// the stored flag.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "components/gui/InstFontEmbed.h"
#include "engine/FontTable.h"
#include "engine/Synth.h"
#include "platform/RunMode.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/MakeKind.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;
using FontBytes = std::vector<BYTE>;

// Font files the machine has (fonts-dejavu-core is one of the project's dependencies).
constexpr const char* kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

FontBytes FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return FontBytes(std::istreambuf_iterator<char>(in), {});
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

struct Embed {
  CInstFontEmbed* component;
  wbtest::CProbe* files;     // its input 0
  wbtest::CProbe* reported;  // on its output 0
};

Embed MakeEmbed(wbtest::Schematic& s, std::vector<CString> files) {
  Embed e{s.Add(wbtest::MakeKind<CInstFontEmbed>(TypeIds::FontEmbed, s.root())), s.Probe({}, {StringArray}),
          s.Probe({Boolean}, {})};
  e.files->strings = std::move(files);
  s.Link(e.files, 0, e.component, 0);
  s.Link(e.component, 0, e.reported, 0);
  return e;
}

bool Flag(CInst* component) { return component->R2L_GetBoolean(component->NewTriggerId(), 0); }

std::vector<CString> Families(CSynth& engine) {
  std::vector<CString> names;
  engine.GetFontTable().ListFontFamilies(names, 2);
  return names;
}

}  // namespace

TEST(FontEmbed, EveryComponentsFilesFillTheTableAndEachReportsItsOwn) {
  wb::ScopedRunMode mode(0);
  wb::test::TempFolder folder;
  const std::string copy = folder / "Mono.ttf";
  std::filesystem::copy_file(kMono, copy);
  wbtest::Schematic s;
  struct Case {
    std::vector<CString> files;
    bool loaded;
  } cases[] = {
      {{copy.c_str()}, true},
      {{Upper(copy).c_str()}, true},             // the same file in upper case: loaded once, and counts
      {{}, false},                               // names none
      {{(folder / "missing.ttf").c_str(), kSans}, false},  // one missing, the other still loads
      {{(folder / "Mono.ttf").c_str(), " "}, false},       // a blank name
  };
  std::vector<Embed> embeds;
  for (const Case& c : cases) embeds.push_back(MakeEmbed(s, c.files));
  // A trigger at input 1 of any of them rebuilds the whole table and tells every component once.
  std::vector<size_t> before;
  for (const Embed& e : embeds) before.push_back(e.reported->triggers.size());
  embeds[2].component->L2R_TriggerId(embeds[2].component->NewTriggerId(), 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Flag(embeds[i].component), cases[i].loaded);
    EXPECT_EQ(embeds[i].reported->triggers.size(), before[i] + 1);
  }
  EXPECT_EQ(Families(s.synth), (std::vector<CString>{"DejaVu Sans Mono", "DejaVu Sans"}));
  // The table keeps the files' bytes as they are on disk: what an export writes.
  wb::test::Bytes table;
  table.i32(2);
  for (const std::string& path : {copy, std::string(kSans)}) {
    const FontBytes bytes = FileBytes(path);
    table.i32(static_cast<int>(bytes.size()));
    table.data.insert(table.data.end(), bytes.begin(), bytes.end());
  }
  EXPECT_EQ(wb::test::StoreBytes([&](CArchive& ar) { s.synth.GetFontTable().Save(ar); }), table.data);

  // Taken out of the schematic, a component's files leave the table.
  embeds[3].component->RemoveFromSchematic();
  EXPECT_EQ(Families(s.synth), (std::vector<CString>{"DejaVu Sans Mono"}));
  embeds[3].component->ReturnToSchematic();
  EXPECT_EQ(Families(s.synth).size(), 2u);

  // Its output led back to its reload input, a component rebuilds once per trigger.
  s.Link(embeds[0].component, 0, embeds[0].component, 1);
  const size_t sent = embeds[0].reported->triggers.size();
  embeds[0].component->L2R_TriggerId(embeds[0].component->NewTriggerId(), 1);
  EXPECT_EQ(embeds[0].reported->triggers.size(), sent + 1);
  EXPECT_TRUE(Flag(embeds[0].component));
}

TEST(FontEmbed, ExportedProductsAndComponentsWithoutAnEngineOnlyReport) {
  // The flag is the saved byte.
  wbtest::Schematic s;
  Embed e = MakeEmbed(s, {kSans});
  EXPECT_EQ(wb::test::ReadThrough(FontBytes{1}, [&](CArchive& ar) { e.component->LoadData(ar, 175); }), 0u);
  EXPECT_TRUE(Flag(e.component));
  EXPECT_EQ(wb::test::StoreBytes([&](CArchive& ar) { e.component->SaveData(ar); }), FontBytes{1});
  {
    // An exported product: the trigger sends the stored flag and leaves the table alone.
    wb::ScopedRunMode mode(3);
    const size_t sent = e.reported->triggers.size();
    e.component->L2R_TriggerId(e.component->NewTriggerId(), 1);
    EXPECT_EQ(e.reported->triggers.size(), sent + 1);
    EXPECT_TRUE(Flag(e.component));
    EXPECT_TRUE(Families(s.synth).empty());
  }
  // The editing environment without an engine: nothing can load.
  wb::ScopedRunMode mode(0);
  std::unique_ptr<CInstFontEmbed> alone(wbtest::MakeKind<CInstFontEmbed>(TypeIds::FontEmbed, nullptr));
  ASSERT_EQ(wb::test::ReadThrough(FontBytes{1}, [&](CArchive& ar) { alone->LoadData(ar, 175); }), 0u);
  alone->L2R_TriggerId(alone->NewTriggerId(), 1);
  EXPECT_FALSE(Flag(alone.get()));
}
