// Module files and tag files: the header at the versions the format changed, a saved module read
// back, refused versions and damaged files, a save that cannot happen, and tag files written,
// read back and cleaned up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "catalogue/ComponentCreators.h"
#include "catalogue/PrimitiveSymbol.h"
#include "catalogue/TypeIdNames.h"
#include "editor/items/ModuleFileLocation.h"
#include "model/InstCustom.h"
#include "model/InstModuleGui.h"
#include "model/ModuleContents.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/RunMode.h"
#include "platform/gdiplus/Gdiplus.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestKinds.h"
#include "toolbox/ModuleFileEntry.h"
#include "toolbox/Toolbox.h"
#include "toolbox/ToolboxLibrary.h"
#include "toolbox/ToolboxList.h"
#include "toolbox/ToolboxTags.h"

namespace {

// The header bytes of a module file as the format lays them out for a version.
std::string HeaderBytes(WORD v, const char* name, std::vector<int> types, const char* help, const char* singleTag,
                        BYTE panel, float w, float h, std::vector<const char*> tags) {
  // Receives the header through an archive, so that strings and numbers get the encoding that the
  // reader expects.
  CMemFile file(256);
  {
    // The archive buffers up to 4096 bytes, so it has to be closed before the file's length is
    // taken below.
    CArchive ar(&file, CArchive::store, 4096);
    ar << v << CString(name) << DWORD{3} << BYTE{9} << BYTE{9} << BYTE{9};  // a reserved block of 3 bytes
    ar << static_cast<DWORD>(types.size());
    for (int t : types) ar << t;
    ar << BYTE{1};
    // From here on the version decides which fields exist. Version 120 gets these two bytes, the
    // single tag and the word, and ends there; 145 also gets the panel byte, the size and the tag
    // list; 175 gets the same as 145 without these two bytes. Arguments for fields that a version
    // lacks are dropped.
    if (v < 156) ar << BYTE{0} << BYTE{0};
    ar << CString(help);
    if (v >= 91) ar << CString(singleTag);
    if (v >= 100 && v <= 114) ar << BYTE{0};
    if (v >= 115) ar << WORD{0};
    if (v >= 122) ar << panel;
    if (v >= 123) ar << w << h;
    if (v >= 130) {
      ar << static_cast<DWORD>(tags.size());
      for (const char* t : tags) ar << CString(t);
    }
    ar.Close();
  }
  // Writing left the file position at the end, hence the step back to the beginning before the
  // bytes are read.
  std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

// Reads the version first, as ReadModuleFileHeader takes it as an argument and goes on from the
// field after it. Fields that the version does not store keep the defaults of ModuleFileHeader,
// and an archive exception passes through to the caller.
ModuleFileHeader ReadHeader(const std::string& bytes) {
  // CMemFile wants writable memory, which the const string does not give.
  std::string copy = bytes;
  CMemFile file(reinterpret_cast<BYTE*>(copy.data()), static_cast<UINT>(copy.size()));
  CArchive ar(&file, CArchive::load, 4096);
  WORD v = 0;
  ar >> v;
  ModuleFileHeader h;
  ReadModuleFileHeader(ar, v, h);
  return h;
}

// Each case writes a header with HeaderBytes and reads it back with ReadHeader, for versions on
// different sides of the format's changes.
TEST(ModuleFileHeader, FieldsByVersion) {
  // Version 145 still has the old connector numbering: above 5 one lower.
  const ModuleFileHeader old = ReadHeader(HeaderBytes(145, "Old", {3, 6, 40}, "help", "", 1, 4, 5, {"x"}));
  // 3 stays as it is, 6 becomes 5 and 40 becomes 39.
  EXPECT_EQ(old.connectorTypes, (std::vector<int>{3, 5, 39}));
  EXPECT_EQ(old.tags, std::vector<CString>{CString("x")});
  EXPECT_TRUE(old.hasPanel);
  // Version 120: one tag in the single-tag field, no panel flag, size or tag list.
  const ModuleFileHeader v120 = ReadHeader(HeaderBytes(120, "Tagged", {1}, "h", "Drums", 1, 4, 5, {}));
  EXPECT_EQ(v120.singleTag, "Drums");
  // HeaderBytes was given panel 1 and size 4 by 5, but writes neither for version 120, so the
  // defaults show: no panel, and -1 for the width.
  EXPECT_FALSE(v120.hasPanel);
  EXPECT_EQ(v120.width, -1);
  EXPECT_TRUE(v120.tags.empty());
  // Version 175: as written.
  const ModuleFileHeader now = ReadHeader(HeaderBytes(175, "", {6, 40}, "hh", "", 7, 12.5f, 3, {"a", "b"}));
  // The same 6 and 40 that would be lowered at version 145 come through unchanged.
  EXPECT_EQ(now.connectorTypes, (std::vector<int>{6, 40}));
  EXPECT_TRUE(now.hasPanel);  // any non-zero byte
  EXPECT_EQ(now.width, 12.5f);
  EXPECT_EQ(now.tags.size(), 2u);
  // A count larger than the bytes left ends the read at once.
  std::string big = HeaderBytes(175, "n", {}, "", "", 0, 0, 0, {});
  // The length is stored low byte first, so this turns 3 into 0x7F000003, far more than the file
  // holds.
  big[2 + 2 + 3] = '\x7f';  // the reserved block's length (after the version and the name), high byte
  EXPECT_THROW(ReadHeader(big), CArchiveException);
}

// Each test gets its own temporary user data folder, in which locations of kind kUser lie under
// Modules/User.
struct Library : ::testing::Test {
  Library() { wb::SetModulesUserDataFolder([this] { return CString(data.Path()); }); }
  // The function set by the constructor captures this fixture, so it has to be taken out before
  // the fixture and its folder go.
  ~Library() override { wb::SetModulesUserDataFolder(nullptr); }

  // A module "Synth" with a module input and a module output.
  std::unique_ptr<CInstCustom> MakeModule() {
    auto module = std::make_unique<CInstCustom>(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0));
    module->SetLabel("Synth");
    for (auto [id, x, y] : {std::tuple{TypeIds::AllIn, 2.0f, 4.0f}, std::tuple{TypeIds::AllOut, 20.0f, 4.0f}}) {
      const float at[2] = {x, y};
      module->GetContents()->AddComponent(CreateComponent(id, module.get(), at));
    }
    // The connectors come from the pins, so they are rebuilt once both are in; the saved header
    // then lists two connector types.
    module->RebuildConnectors();
    return module;
  }

  wb::ScopedRunMode mode{0};
  wb::test::TempFolder data;
};

// Saves an entry, reads it into a fresh one and compares the header fields, then follows the
// loaded module through unloading and placing.
TEST_F(Library, SavedModuleReadsBack) {
  auto module = MakeModule();
  CModuleFileEntry entry(CString("Synth"), module.get());
  entry.GetTags() = {CString("Keys"), CString("Mono")};
  // The location uses a backslash between folders; on disk it becomes a real subfolder, which the
  // save creates.
  const CModuleFileLocation location(CModuleFileLocation::kUser, "Sub\\Synth.hom");
  ASSERT_TRUE(entry.SaveToFile(location));
  EXPECT_TRUE(std::filesystem::exists(data / "Modules/User/Sub/Synth.hom"));

  CModuleFileEntry back;
  WORD version = 0;
  ASSERT_TRUE(back.LoadHeader(location, true, &version)) << back.GetLoadError().str();
  // 175 is the version that a save writes.
  EXPECT_EQ(version, 175);
  EXPECT_EQ(back.GetName(), "Synth");
  EXPECT_EQ(back.GetConnectorTypes(), entry.GetConnectorTypes());
  EXPECT_EQ(back.GetConnectorTypes().size(), 2u);
  EXPECT_EQ(back.GetHelpText(), entry.GetHelpText());
  EXPECT_EQ(back.HasPanel(), entry.HasPanel());
  EXPECT_EQ(back.GetWidth(1), entry.GetWidth(1));
  EXPECT_EQ(back.GetHeight(2), entry.GetHeight(2));
  EXPECT_EQ(back.GetTags(), entry.GetTags());
  ASSERT_NE(back.GetModule(), nullptr);  // the first read ends in a full load
  // A busy entry keeps its module: the first unload does nothing, and the second, with the mark
  // gone, drops it.
  back.SetBusy(true);
  back.UnloadModule();
  EXPECT_NE(back.GetModule(), nullptr);
  back.SetBusy(false);
  back.UnloadModule();
  EXPECT_EQ(back.GetModule(), nullptr);

  // Placing a clone: appended to the parent at the rounded grid point.
  CInstCustom parent(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0));
  // The point is in pixels at 8 a grid unit: 83 / 8 = 10.4 and 41 / 8 = 5.1, so the clone lands at
  // grid (10, 5).
  CInst* placed = back.Instantiate(&parent, 83, 41, 8);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(parent.GetContents()->GetComponents().size(), 1u);
  // A full load, since the module's own rectangle is needed as the origin to measure the clone's
  // shift from.
  ASSERT_TRUE(back.LoadHeader(location, false));  // its module at 0, 0
  const Gdiplus::RectF at = placed->GetRect(1), origin = back.GetModule()->GetRect(1);
  EXPECT_EQ(at.X - origin.X, 10);
  EXPECT_EQ(at.Y - origin.Y, 5);
  // Without a parent there is nothing to place the clone in, and the answer is null.
  EXPECT_EQ(back.Instantiate(nullptr, 0, 0, 8), nullptr);
}

// Derives damaged files from one good file and checks that each is refused without leaving a
// module behind.
TEST_F(Library, RefusedVersionsAndDamagedFiles) {
  auto module = MakeModule();
  CModuleFileEntry good(CString("Synth"), module.get());
  ASSERT_TRUE(good.SaveToFile(CModuleFileLocation(CModuleFileLocation::kUser, "Good.hom")));
  std::ifstream in(data / "Modules/User/Good.hom", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  // The version is the file's first two bytes, low byte first: 0x4D is 77 and 0xB0 is 176. The
  // ".rmo" case puts six bytes in front, four zeros and then the word 10. The lengths are given to
  // std::string because the texts contain zero bytes, which would otherwise end them.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"v77.hom", std::string("\x4d\x00", 2) + bytes.substr(2)},
      {"v176.hom", std::string("\xb0\x00", 2) + bytes.substr(2)},
      {"short.hom", bytes.substr(0, bytes.size() / 2)},
      {"header.hom", bytes.substr(0, 9)},
      {"empty.hom", std::string()},
      {"v10.rmo", std::string("\0\0\0\0\x0a\0", 6) + bytes},
  };
  for (const auto& c : cases) {
    data.Write(std::string("Modules/User/") + c.name, c.bytes);
    // A failure is remembered by the entry, so each case needs a fresh one.
    CModuleFileEntry entry;
    const CModuleFileLocation location(CModuleFileLocation::kUser, c.name);
    EXPECT_FALSE(entry.LoadHeader(location, false)) << c.name;
    EXPECT_EQ(entry.GetModule(), nullptr) << c.name;
    // For the empty file only the refusal and the absent module are checked, not the failure mark
    // or an error text; the repeated load below is conditional for the same reason.
    if (std::string(c.name) != "empty.hom") {
      EXPECT_TRUE(entry.HasLoadFailed()) << c.name;
      EXPECT_FALSE(entry.GetLoadError().IsEmpty()) << c.name;
    }
    // A failed entry fails at once later, even when the file is mended.
    data.Write(std::string("Modules/User/") + c.name, bytes);
    if (entry.HasLoadFailed()) EXPECT_FALSE(entry.LoadHeader(location, false)) << c.name;
  }
  // A header-only read of a ".rmo" file is refused.
  CModuleFileEntry rmo;
  // The loop has by now overwritten v10.rmo with the good bytes, so the refusal does not hang on
  // the six bytes that stood in front.
  EXPECT_FALSE(rmo.LoadHeader(CModuleFileLocation(CModuleFileLocation::kUser, "v10.rmo"), true));
}

// A save that fails must leave the file already at the target as it was.
TEST_F(Library, ASaveWithoutModuleTouchesNoFile) {
  const std::string target = data.Write("Modules/User/Kept.hom", "old bytes");
  CModuleFileEntry entry;
  // Points to a file that does not exist, so the entry cannot get its module from there either.
  entry.SetLocation(CModuleFileLocation(CModuleFileLocation::kUser, "Missing.hom"));
  EXPECT_FALSE(entry.SaveToFile(CModuleFileLocation(CModuleFileLocation::kUser, "Kept.hom")));
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "old bytes");
  // Without a module the header's size stands.
  EXPECT_EQ(entry.GetWidth(2), -2);
  // There is no module to take the information from, so it stays invalid even after this call.
  entry.UpdateInfo(true);
  EXPECT_FALSE(entry.IsInfoValid());
}

// Follows the tag files through a save, a read back, and a second save after tags have lost their
// last carrier.
TEST_F(Library, TagFilesFollowTheTags) {
  CToolbox toolbox;
  auto module = MakeModule();
  auto* a = new CModuleFileEntry(CString("A"), module.get());
  a->GetTags() = {CString("Drums"), CString("a/b:c")};
  ASSERT_TRUE(a->SaveToFile(CModuleFileLocation(CModuleFileLocation::kUser, "A.hom")));
  toolbox.AddItem(std::make_unique<CGOToolboxItem>(&toolbox, a, false));
  CPrimitiveSymbol* add = GetPrimitiveSymbol(TypeIds::AllAdd);
  ASSERT_NE(add, nullptr);
  // The descriptor is shared by the whole process, so its tags are kept here and put back at the
  // end for the tests that follow.
  const std::vector<CString> kept = add->GetTags();
  add->GetTags() = {CString("Maths")};
  std::vector<CGOToolboxItem*> items{toolbox.GetItems().front().get()};
  const std::vector<CString> written = SaveToolboxTags(items, CString(data.Path()));
  // Two files come from the module's tags and one from "Maths". The items passed in hold only the
  // module, so the kinds' tags are gathered from their descriptors.
  EXPECT_EQ(written.size(), 3u);

  ToolboxTagFile file;
  ASSERT_TRUE(ReadToolboxTagFile(CString(data / "Tags/a_b_c.tag"), file));
  EXPECT_EQ(file.tag, "a/b:c");  // the text unchanged, the file name made valid
  EXPECT_EQ(file.paths, std::vector<CString>{CString(data / "Modules/User/A.hom")});
  ASSERT_TRUE(ReadToolboxTagFile(CString(data / "Tags/Maths.tag"), file));
  EXPECT_TRUE(file.paths.empty());  // a tag only kinds carry
  EXPECT_EQ(file.typeIds, std::vector<int>{TypeIds::AllAdd});

  // Read back into the descriptors at the next start.
  add->GetTags().clear();
  ReadToolboxTags(CString(data.Path()));
  EXPECT_TRUE(add->HasTag(CString("Maths")));

  // The last module with "Drums" gone: its file goes on the next save.
  a->GetTags() = {CString("a/b:c")};
  // With this "Maths" has no carrier left either, so its file has to go together with the one for
  // "Drums".
  add->GetTags().clear();
  // A file that cannot be read as a tag file is removed by the save as well.
  data.Write("Tags/broken.tag", "xx");
  SaveToolboxTags(items, CString(data.Path()));
  EXPECT_FALSE(std::filesystem::exists(data / "Tags/Drums.tag"));
  EXPECT_FALSE(std::filesystem::exists(data / "Tags/Maths.tag"));
  EXPECT_FALSE(std::filesystem::exists(data / "Tags/broken.tag"));
  EXPECT_TRUE(std::filesystem::exists(data / "Tags/a_b_c.tag"));
  add->GetTags() = kept;
}

// A clone for the toolbox has its front panel at the origin without anchors, but in its full size.
TEST_F(Library, ClonesShowTheirFrontPanelPlain) {
  auto module = MakeModule();
  const float at[2] = {2, 20};
  auto* panel = static_cast<CInstModuleGui*>(CreateComponent(TypeIds::ModuleGui_1191, module.get(), at));
  module->GetContents()->AddComponent(panel);
  module->RebuildConnectors();
  ASSERT_EQ(module->GetFrontPanel(), panel);
  // Any non-zero flags would do; they make it visible that the clone's are cleared.
  panel->Layout().anchorFlags = 2 | 8 | 1;
  panel->SetViewRect(false, Gdiplus::RectF(5, 7, 12, 6));
  // The size is compared with what the panel reports after the change, not with the numbers passed
  // in.
  const Gdiplus::RectF before = panel->GetViewRect();
  ASSERT_EQ(before.X, 5);
  std::unique_ptr<CInstCustom> clone(CloneForToolbox(module.get(), nullptr));
  ASSERT_NE(clone, nullptr);
  CInstModuleGui* copied = clone->GetFrontPanel();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->Layout().anchorFlags, 0);
  const Gdiplus::RectF after = copied->GetViewRect();
  EXPECT_EQ(after.X, 0);
  EXPECT_EQ(after.Y, 0);
  EXPECT_EQ(after.Width, before.Width);
  EXPECT_EQ(after.Height, before.Height);
  EXPECT_EQ(panel->GetViewRect().X, 5);  // the source keeps its own
}

// When the source shows its property panel, the clone has it pinned, and both of its panels are
// made plain.
TEST_F(Library, ClonesShowingTheirPropertyPanelKeepItPinned) {
  // In an engine, where the module switches the panel it shows.
  wbtest::Schematic s(false);
  const float origin[2] = {4, 4};
  auto* module = static_cast<CInstCustom*>(CreateComponent(TypeIds::Custom, s.root(), origin));
  s.root()->GetContents()->AddComponent(module);
  std::vector<CInstModuleGui*> panels;
  // One panel of each type, so that the clone has both a front panel and a property panel to
  // check.
  for (int type : {TypeIds::ModuleGui_1191, TypeIds::ModuleGui_1192}) {
    const float at[2] = {2, 20};
    panels.push_back(static_cast<CInstModuleGui*>(CreateComponent(type, module, at)));
    module->GetContents()->AddComponent(panels.back());
  }
  module->RebuildConnectors();
  module->TogglePropertyPanel();
  ASSERT_TRUE(module->IsShowingPropertyPanel());
  // Both panels get flags and an offset, as the clone has to reset the one that is not shown too.
  for (CInstModuleGui* panel : panels) {
    panel->Layout().anchorFlags = 2 | 4;
    panel->SetViewRect(false, Gdiplus::RectF(3, 4, 10, 6));
  }
  std::unique_ptr<CInstCustom> clone(CloneForToolbox(module, nullptr));
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(clone->ArePropertiesPinned());
  for (CInstModuleGui* copied : {clone->GetPropertyPanel(), clone->GetFrontPanel()}) {
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->Layout().anchorFlags, 0);
    EXPECT_EQ(copied->GetViewRect().X, 0);
    EXPECT_EQ(copied->GetViewRect().Y, 0);
  }
  // Pinning concerns the clone alone; the source module stays unpinned.
  EXPECT_FALSE(module->ArePropertiesPinned());
}

// Rows far outside the window drop their loaded modules, and get them back when scrolling brings
// them near.
TEST_F(Library, FarRowsGiveTheirModulesBack) {
  Gdiplus::Startup();
  auto module = MakeModule();
  CModuleFileEntry source(CString("Synth"), module.get());
  const CModuleFileLocation location(CModuleFileLocation::kUser, "Synth.hom");
  ASSERT_TRUE(source.SaveToFile(location));
  // The toolbox owns the rows and the list is given plain pointers to them, so the list is
  // declared later and goes first.
  CToolbox toolbox;
  std::vector<CGOToolboxItem*> rows;
  for (int i = 0; i < 40; ++i) {
    auto* entry = new CModuleFileEntry();
    // A full load, so that each row starts with a module and a missing one later means that the
    // list dropped it.
    ASSERT_TRUE(entry->LoadHeader(location, false));  // loaded
    rows.push_back(toolbox.AddItem(std::make_unique<CGOToolboxItem>(&toolbox, entry, false)));
  }
  // One pixel is enough: the bitmap only provides a Graphics for the list to measure with.
  Gdiplus::Bitmap bitmap(1, 1);
  std::unique_ptr<Gdiplus::Graphics> g(Gdiplus::Graphics::FromImage(&bitmap));
  CToolboxItemList list;
  list.SetPreviewScale(1);
  list.SetClientSize(200, 210, g.get());
  list.SetItems(rows, g.get());
  // All rows show the same file. At more than 21 pixels each, the last of the 40 starts below 39 *
  // 21 = 819, well over a window height of 210 beyond the window's lower edge at 210.
  ASSERT_GT(rows[0]->GetRect().Height, 21);  // rows with pictures
  EXPECT_NE(rows[0]->GetEntry()->GetModule(), nullptr);
  EXPECT_EQ(rows[39]->GetEntry()->GetModule(), nullptr);  // more than a window height below
  // Negative scrolls down. The distance is far larger than the list, so the test counts on
  // ScrollBy stopping at the last row.
  list.ScrollBy(-1e6f);
  EXPECT_EQ(rows[0]->GetEntry()->GetModule(), nullptr);
  EXPECT_NE(rows[39]->GetEntry()->GetModule(), nullptr);  // back for its preview
  EXPECT_NE(rows[39]->GetEntry()->GetPreview(), nullptr);
}

// Changes files on disk and passes the changed paths on by hand, then compares the toolbox's rows
// with the files that are left.
TEST_F(Library, FolderChangesFollowTheFiles) {
  auto module = MakeModule();
  CModuleFileEntry source(CString("Synth"), module.get());
  // ASSERT_TRUE needs a function returning void, which this lambda is; a failure leaves only the
  // lambda, not the test.
  auto save = [&](const char* name) { ASSERT_TRUE(source.SaveToFile(CModuleFileLocation(CModuleFileLocation::kUser, name))); };
  save("A.hom");
  save("Sub\\B.hom");
  CToolbox toolbox;
  const std::string user = data / "Modules/User";
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& item : toolbox.GetItems()) out.push_back(item->GetEntry()->GetLocation().GetName().str());
    // Sorted, so that the comparisons do not depend on the order of the toolbox's items.
    std::sort(out.begin(), out.end());
    return out;
  };
  ApplyModuleFolderChanges(toolbox, {CString(user)});  // the whole folder
  EXPECT_EQ(names(), (std::vector<std::string>{"A.hom", "Sub\\B.hom"}));
  // Rows of module files are looked up by location, with -1 in place of a type id.
  CGOToolboxItem* b = toolbox.FindItem(CToolboxItemKey(-1, CModuleFileLocation(CModuleFileLocation::kUser, "Sub\\B.hom")));
  ASSERT_NE(b, nullptr);
  b->SetFavorite(true);
  save("C.hom");
  std::filesystem::remove(user + "/A.hom");
  std::vector<CString> skipped;
  data.Write("Modules/User/Bad.hom", "xx");
  // The five paths are a new file, a deleted one, one that was there before, one that is no module
  // file, and one outside the user folder. They are full paths with forward slashes, while the
  // rows' names use the location's backslash.
  ApplyModuleFolderChanges(toolbox, {CString(user + "/C.hom"), CString(user + "/A.hom"), CString(user + "/Sub/B.hom"),
                                     CString(user + "/Bad.hom"), CString("/elsewhere/D.hom")},
                           &skipped);
  EXPECT_EQ(names(), (std::vector<std::string>{"C.hom", "Sub\\B.hom"}));
  // Three of the paths give no row (A, Bad and D), yet just one is reported as skipped.
  EXPECT_EQ(skipped.size(), 1u);
  // Looked up again, because the pointer from before the changes need not be the row that stands
  // there now.
  b = toolbox.FindItem(CToolboxItemKey(-1, CModuleFileLocation(CModuleFileLocation::kUser, "Sub\\B.hom")));
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->IsFavorite());  // read again, still a favourite
  std::filesystem::remove_all(user + "/Sub");
  // Only the folder's own path is passed; the row of the file that lay in it has to go with it.
  ApplyModuleFolderChanges(toolbox, {CString(user + "/Sub")});
  EXPECT_EQ(names(), std::vector<std::string>{"C.hom"});
  // The list of shown items has to follow the removal too, not just the toolbox's full list.
  EXPECT_EQ(toolbox.GetShownItems().size(), 1u);
}

}  // namespace
