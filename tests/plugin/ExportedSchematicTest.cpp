// The exported schematic streams as the export writes them and the plug-in reads them: the font
// and bitmap tables of the module's engine (read back by python's struct, zipfile and PIL in
// tests/plugin/product_tool.py, against the font files' own bytes), a product with them that a
// host loads, the plug-in keeping the pictures its components hold, a stream read and written
// again byte for byte, the export-save state (excluded modules, index paths, code target, the
// panel colour of the background-colour component) and the program stream.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "engine/BitmapStore.h"
#include "engine/Synth.h"
#include "look/DrawingHelpers.h"
#include "model/InstCustom.h"
#include "model/ItemPath.h"
#include "model/ModuleContents.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/RunMode.h"
#include "plugin/Vst3Plugin.h"
#include "startup/ExportedSchematic.h"
#include "startup/ProductFile.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/EngineModule.h"
#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Vst3Host.h"
#include "tests/support/TemplateFolder.h"

namespace {

using Gdiplus::ARGB;
using wb::test::RunShell;
using wb::test::TempFolder;

const std::string kFixtures = std::string(WB_TEST_DATA_DIR) + "/fixtures/";
const std::string kExportedSchematicTool = "/usr/bin/python3 " + std::string(WB_TEST_DATA_DIR) + "/product_tool.py";
const char* const kTemplate = WB_BINARY_DIR "/" WB_OWN_TEMPLATE_FOLDER "/wbplugin.so";
const char* const kFonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"};
constexpr int kPictureHolderTypeId = TypeIds::BitmapFile;  // a slot whose class is not built

std::vector<BYTE> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What python finds for an expression over a product (p: its contents, s: the plain stream).
std::string Python(const std::string& product, const std::string& expression) {
  const auto r = RunShell(kExportedSchematicTool + " check '" + product + "' \"" + expression + "\"");
  return r.status == 0 ? r.out : "error: " + r.out;
}

// A component that shows one picture of its engine's bitmap table, as the bitmap-file component
// does inside a whole schematic: its record is the picture's position in the table (-1 none).
class CPictureHolder : public CInst {
 public:
  CPictureHolder(int typeId, CInstCustom* parent) : CInst(typeId, parent, Gdiplus::PointF(0, 0)) {}
  ~CPictureHolder() override {
    if (entry && m_synth) m_synth->GetBitmapStore().ReleaseBitmap(entry);
  }
  void LoadData(CArchive& ar, int) override {
    int position = -1;
    ar >> position;
    entry = m_synth ? m_synth->GetBitmapStore().GetAt(position) : nullptr;
  }
  void SaveData(CArchive& ar) override { ar << (entry && m_synth ? m_synth->GetBitmapStore().IndexOf(entry) : -1); }
  CSharedBitmap* entry = nullptr;
};

CInst* NewPictureHolder(ComponentTypeId typeId, CInstCustom* parent, const float*) {
  return new CPictureHolder(typeId, parent);
}

Gdiplus::Bitmap* Picture(const std::vector<ARGB>& pixels) {
  StartupGdiplus();
  auto* bitmap = new Gdiplus::Bitmap(static_cast<INT>(pixels.size()), 1, Gdiplus::PixelFormat32bppARGB);
  for (size_t x = 0; x < pixels.size(); ++x) bitmap->SetPixel(static_cast<INT>(x), 0, pixels[x]);
  return bitmap;
}

CVst3ExportOptions Options() {
  CVst3ExportOptions options;
  options.m_name = "Tables";
  options.m_vendor = "Halver";
  options.m_exportType = 5;
  options.m_version = 2;
  return options;
}

std::vector<BYTE> PluginStream(CInstCustom& module) {
  return wb::test::StoreBytes([&](CArchive& ar) { WriteVst3Schematic(module, ar, Options(), true); });
}

// The pass-through module in an engine of the editing environment with two font files and a
// bitmap table of four pictures: red (2 x 1, its second pixel transparent), green (no holder
// left: not exported), blue and yellow. With holders, a picture-holder component in the module
// holds blue, another red; yellow is held by the test only.
struct TableSchematic {
  explicit TableSchematic(bool holders) {
    for (const char* font : kFonts) EXPECT_TRUE(held.engine.GetFontTable().AddFontFile(font, true)) << font;
    CBitmapStore& store = held.engine.GetBitmapStore();
    red = store.AddBitmap(Picture({0xFFFF0000, 0x00000000}));
    CSharedBitmap* green = store.AddBitmap(Picture({0xFF00FF00}));
    blue = store.AddBitmap(Picture({0xFF0000FF}));
    yellow = store.AddBitmap(Picture({0xFFFFFF00}));
    store.ReleaseBitmap(green);  // kept at use count 0 in the editing environment
    if (!holders) return;
    auto* holdsBlue = static_cast<CPictureHolder*>(wb::CreateComponentChecked(kPictureHolderTypeId, module(), nullptr));
    module()->GetContents()->AddComponent(holdsBlue);
    holdsBlue->entry = store.GetAt(store.IndexOf(blue));
    auto* holdsRed = static_cast<CPictureHolder*>(wb::CreateComponentChecked(kPictureHolderTypeId, module(), nullptr));
    module()->GetContents()->AddComponent(holdsRed);
    holdsRed->entry = store.GetAt(store.IndexOf(red));
  }
  CInstCustom* module() { return held.module.get(); }

  wb::ScopedRunMode mode{0};
  wb::ScopedComponentCreator slot{kPictureHolderTypeId, &NewPictureHolder};
  wb::test::EngineModule held{ReadFile(kFixtures + "vst3_pass_through.bin")};
  CSharedBitmap* red = nullptr;
  CSharedBitmap* blue = nullptr;
  CSharedBitmap* yellow = nullptr;
};

// A background-colour component read from its stored record (type id, position 4, 6, no label,
// red 0x12, green 0x34, blue 0x56), added to the module.
void AddBackgroundColour(CInstCustom& module) {
  const std::vector<BYTE> record =
      wb::test::Bytes().u16(TypeIds::BackgroundColor).u16(4).u16(6).str("").u8(0x12).u8(0x34).u8(0x56).data;
  CMemFile file(const_cast<BYTE*>(record.data()), static_cast<UINT>(record.size()), 0);
  CArchive ar(&file, CArchive::load);
  module.GetContents()->AddComponent(wb::LoadComponentChecked(ar, 175, &module));
}

std::string FontHashes() {
  std::string list = "[";
  for (const char* font : kFonts) list += std::string("hashlib.sha256(open('") + font + "', 'rb').read()).hexdigest(), ";
  return list + "]";
}

TEST(ExportedSchematic, AProductCarriesTheTablesAsPythonReadsThemAndAHostLoadsIt) {
  TableSchematic schematic(false);
  CSynth& engine = schematic.held.engine;
  TempFolder out;
  const std::string product = out / "Tables.so";
  ASSERT_EQ(wb::WriteVst3Product(*schematic.module(), Options(), true, kTemplate, product.c_str()), 0);

  // The font files byte for byte, in the order they were added; the pictures that something
  // holds, as PNG files, in table order.
  EXPECT_EQ(Python(product, "[f['sha256'] for f in p['fonts']] == " + FontHashes()), "True\n");
  EXPECT_EQ(Python(product, "[b['png'] for b in p['bitmaps']]"), "[True, True, True]\n");
  EXPECT_EQ(Python(product, "[b['pixels'][0] for b in p['bitmaps']]"), "['ff0000ff', '0000ffff', 'ffff00ff']\n");
  EXPECT_EQ(Python(product, "(p['bitmaps'][0]['size'], p['bitmaps'][0]['pixels'][1][6:])"), "([2, 1], '00')\n");
  EXPECT_EQ(Python(product, "(p['root_type_id'], p['paths'])"),
            "(1, {'preset_manager': [], 'delay_compensation': []})\n");

  // The engine is as it was: the whole table, no export flags, its own code target.
  EXPECT_EQ(engine.GetBitmapStore().GetCount(), 4);
  EXPECT_FALSE(engine.Phases().GetExportFlag() || engine.Phases().IsExportExclusion() || engine.Phases().IsSerialising());
  EXPECT_EQ(engine.Phases().GetSaveCodeTarget(), 0);

  // A host loads the product: the schematic is read with its tables, the buses are there.
  wb::test::Vst3Module module(product);
  ASSERT_TRUE(module.Ok()) << module.error;
  wb::test::HostApplication host;
  auto* component = module.Create<vst3::IComponent>();
  ASSERT_NE(component, nullptr);
  ASSERT_EQ(component->initialize(&host), vst3::kResultOk);
  EXPECT_EQ(component->getBusCount(vst3::kAudio, vst3::kOutput), 1);
  EXPECT_EQ(component->getBusCount(vst3::kAudio, vst3::kInput), 1);
  component->terminate();
  EXPECT_EQ(component->release(), 0u);
}

TEST(ExportedSchematic, ThePlugInReadsTheTablesAndKeepsThePicturesItsComponentsHold) {
  TableSchematic schematic(true);
  const std::vector<BYTE> stream = PluginStream(*schematic.module());
  wb::ScopedRunMode mode(3);
  CMemFile file(const_cast<BYTE*>(stream.data()), static_cast<UINT>(stream.size()), 0);
  auto* plugin = new CVst3Plugin(&file);
  ASSERT_NE(plugin->GetEngine(), nullptr) << plugin->GetLoadError().GetString();
  CSynth& engine = *plugin->GetEngine();

  // The fonts' families are the engine's own; their bytes are not kept.
  std::vector<CString> families;
  engine.GetFontTable().ListFontFamilies(families, 2);
  EXPECT_EQ(families, (std::vector<CString>{"DejaVu Sans Mono", "DejaVu Serif"}));
  EXPECT_EQ(engine.GetFontTable().GetKeptFileCount(), 0u);

  // Each holder has its picture again (the written positions name the pruned table); yellow,
  // which no component took, is gone.
  std::vector<CPictureHolder*> holders;
  for (CInst* c : plugin->GetTopModule()->GetContents()->GetComponents())
    if (auto* holder = dynamic_cast<CPictureHolder*>(c)) holders.push_back(holder);
  ASSERT_EQ(holders.size(), 2u);
  ASSERT_NE(holders[0]->entry, nullptr);
  ASSERT_NE(holders[1]->entry, nullptr);
  EXPECT_TRUE(holders[0]->entry->Equals(schematic.blue));
  EXPECT_TRUE(holders[1]->entry->Equals(schematic.red));
  EXPECT_EQ(engine.GetBitmapStore().GetCount(), 2);
  EXPECT_EQ(holders[0]->entry->GetUseCount(), 1);
  plugin->release();
}

TEST(ExportedSchematic, AStreamReadBackAndWrittenAgainGivesTheSameBytes) {
  TableSchematic schematic(true);
  const std::vector<BYTE> first = PluginStream(*schematic.module());

  wb::ExportedSchematic read;
  {
    CMemFile file(const_cast<BYTE*>(first.data()), static_cast<UINT>(first.size()), 0);
    CArchive ar(&file, CArchive::load);
    wb::ReadExportedSchematic(ar, read);
  }
  ASSERT_NE(read.root, nullptr);
  CBitmapStore& store = read.engine->GetBitmapStore();
  ASSERT_EQ(store.GetCount(), 3);
  EXPECT_EQ(read.engine->GetFontTable().GetKeptFileCount(), 2u);  // kept: this reading may write again
  // Yellow is held by nobody in the copy; hold it as the test holds it in the original.
  CSharedBitmap* yellow = store.GetAt(2);
  ASSERT_NE(yellow, nullptr);
  EXPECT_TRUE(yellow->Equals(schematic.yellow));

  const std::vector<BYTE> again = PluginStream(*read.root);
  EXPECT_EQ(wb::test::FirstDifference(first, again), -1) << first.size() << " and " << again.size() << " bytes";
}

TEST(ExportedSchematic, TheExportSaveStateLeavesOutExcludedModulesAndCountsPathsWithoutThem) {
  wb::ScopedRunMode mode(0);
  wb::test::EngineModule held(ReadFile(kFixtures + "vst3_pass_through.bin"));
  CInstCustom& top = *held.module;
  // First an excluded sub-module that holds a delay compensation, then a background colour and
  // a delay compensation of the top module itself.
  const size_t before = top.GetContents()->GetComponents().size();
  auto* excluded = static_cast<CInstCustom*>(wb::CreateComponentChecked(TypeIds::Custom, &top, nullptr));
  top.GetContents()->AddComponent(excluded);
  excluded->SetExcludedFromExport(true);
  excluded->GetContents()->AddComponent(wb::CreateComponentChecked(TypeIds::VSTDelayCompensation, excluded, nullptr));
  AddBackgroundColour(top);
  top.GetContents()->AddComponent(wb::CreateComponentChecked(TypeIds::VSTDelayCompensation, &top, nullptr));

  TempFolder out;
  const std::string product = out / "Excluded.so";
  ASSERT_EQ(wb::WriteVst3Product(top, Options(), true, kTemplate, product.c_str()), 0);
  EXPECT_FALSE(held.engine.Phases().IsExportExclusion());
  // The delay compensation inside the excluded module is found first, and has no path.
  EXPECT_EQ(Python(product, "(p['paths'], hex(p['header']['panel_colour']))"),
            "({'preset_manager': [], 'delay_compensation': []}, '0xff123456')\n");

  // Without it, the top module's own is found: its index skips the excluded module, which the
  // stream holds as an empty slot, so the reader reaches the very component.
  CInst* inner = excluded->GetContents()->GetComponents().front();
  excluded->GetContents()->RemoveComponent(inner);
  delete inner;
  ASSERT_EQ(wb::WriteVst3Product(top, Options(), true, kTemplate, product.c_str()), 0);
  const int expectedIndex = static_cast<int>(before) + 1;
  EXPECT_EQ(Python(product, "p['paths']['delay_compensation']"), "[" + std::to_string(expectedIndex) + "]\n");
  const std::vector<BYTE> stream = PluginStream(top);
  wb::ExportedSchematic read;
  {
    CMemFile file(const_cast<BYTE*>(stream.data()), static_cast<UINT>(stream.size()), 0);
    CArchive ar(&file, CArchive::load);
    wb::ReadExportedSchematic(ar, read);
  }
  EXPECT_EQ(read.root->GetContents()->GetComponents().size(), before + 2);  // the empty slot is gone
  ASSERT_EQ(read.delayCompensationPath, std::vector<int>{expectedIndex});
  CInst* reached = wb::ResolveItemPath(read.root.get(), read.delayCompensationPath);
  ASSERT_NE(reached, nullptr);
  EXPECT_EQ(reached->GetTypeId(), TypeIds::VSTDelayCompensation);
  EXPECT_EQ(reached->GetParent(), read.root.get());
}

TEST(ExportedSchematic, TheProgramStreamAsPythonReadsIt) {
  struct Case {
    bool background;
    const char* rgb;
  };
  for (const Case& c : {Case{false, "[255, 255, 255]"}, Case{true, "[18, 52, 86]"}}) {
    SCOPED_TRACE(c.background);
    TableSchematic schematic(false);
    CInstCustom& top = *schematic.module();
    if (c.background) {
      AddBackgroundColour(top);
    }
    CExeExportOptions options;
    options.m_name = "My Program";
    options.m_showDevicesMenu = true;
    options.m_escapeQuits = true;
    options.m_showLoadingScreen = true;
    options.m_waveTableFiles = false;
    TempFolder out;
    const std::string path = out / "program.bin";
    {
      CFile file;
      ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
      CArchive ar(&file, CArchive::store);
      WriteExeSchematic(top, ar, options, true);
      ar.Close();
    }
    const auto r = RunShell(kExportedSchematicTool + " program '" + path + "' | /usr/bin/python3 -c \"import json, sys; p = json.load(sys.stdin); "
                            "print(p['title'], p['options'], p['reference_zoom'], p['no_wave_table_files'], "
                            "p['code_buffer_size'] > 0, p['font_count'], p['bitmap_count'], p['root_type_id'], p['rgb'])\"");
    EXPECT_EQ(r.out, std::string("My Program 41 8.0 1 True 2 3 1 ") + c.rgb + "\n");
  }
}

TEST(ExportedSchematic, AModuleWithoutAnEngineIsRefusedAndAFailedSaveRestoresTheEngine) {
  std::unique_ptr<CInstCustom> loose = wb::ReadModuleBlob(ReadFile(kFixtures + "vst3_pass_through.bin"));
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    EXPECT_THROW(WriteVst3Schematic(*loose, ar, Options(), true), std::invalid_argument);
    EXPECT_THROW(WriteExeSchematic(*loose, ar, CExeExportOptions(), true), std::invalid_argument);
    ar.Close();
  }
  EXPECT_EQ(file.GetLength(), 0u);

  // A component whose record cannot be written stops the export; the engine keeps its whole
  // bitmap table and none of the export flags.
  struct Refuses : CInst {
    explicit Refuses(CInstCustom* parent) : CInst(kPictureHolderTypeId, parent, Gdiplus::PointF(0, 0)) {}
    void SaveData(CArchive&) override { throw std::runtime_error("cannot be written"); }
  };
  TableSchematic schematic(false);
  schematic.module()->GetContents()->AddComponent(new Refuses(schematic.module()));
  CSynth& engine = schematic.held.engine;
  EXPECT_THROW(PluginStream(*schematic.module()), std::runtime_error);
  EXPECT_EQ(engine.GetBitmapStore().GetCount(), 4);
  EXPECT_FALSE(engine.Phases().GetExportFlag() || engine.Phases().IsExportExclusion() || engine.Phases().IsSerialising());
  EXPECT_EQ(engine.Phases().GetSaveCodeTarget(), 0);
}

}  // namespace
