// Module file locations: the path of each kind (a full path stays itself; an unknown kind is the
// user's modules; no install folder outside the editor) and a unique name next to existing files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "editor/items/ModuleFileLocation.h"
#include "platform/RunMode.h"
#include "tests/support/TempFolder.h"

namespace {

// Each row pairs a kind and a name with the exact path expected, so one loop covers the rules.
// Kinds 2 and 4 hang below the temporary folder, which the callback hands out.
TEST(ModuleFileLocation, PathsOfEachKind) {
  wb::test::TempFolder data;
  wb::SetModulesUserDataFolder([&] { return CString(data.Path()); });
  const std::string user = data.Path() + "/Modules/User";
  struct Case {
    int kind;
    const char* name;
    std::string path;
  };
  // Kind 0 has no path even when a name is given. An empty name under kind 2 becomes noname.hom,
  // and a backslash in a name comes out as a slash.
  const Case cases[] = {
      {0, "x.hom", ""},
      {1, "/somewhere/else/x.hom", "/somewhere/else/x.hom"},
      {2, "", user + "/noname.hom"},
      {2, "Synths\\Pad.hom", user + "/Synths/Pad.hom"},
      {7, "x.hom", user + "/x.hom"},
      {4, "x.hom", data.Path() + "/Modules/Deleted Modules/x.hom"},
  };
  for (const Case& c : cases) EXPECT_EQ(CModuleFileLocation(c.kind, c.name).GetPath().str(), c.path) << c.kind << c.name;
  {
    // In run mode 3 the folder part of kind 3 is empty, so only "/Modules/x.hom" is left.
    wb::ScopedRunMode product(3);
    EXPECT_EQ(CModuleFileLocation(3, "x.hom").GetPath(), "/Modules/x.hom");
  }
  // The callback refers to the local folder, so it is removed before that folder goes out of
  // scope.
  wb::SetModulesUserDataFolder(nullptr);
}

TEST(ModuleFileLocation, UniqueNameBesideExistingFiles) {
  wb::test::TempFolder data;
  wb::SetModulesUserDataFolder([&] { return CString(data.Path()); });
  const std::string synths = data.Path() + "/Modules/User/Synths";
  ASSERT_EQ(std::system(("mkdir -p '" + synths + "'").c_str()), 0);
  for (const char* existing : {"/Pad.hom", "/Pad-1.hom"}) {
    FILE* f = std::fopen((synths + existing).c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
  }
  CModuleFileLocation location(2, "Synths\\Pad.hom");
  // Pad.hom and Pad-1.hom are both taken, so the first free number is 2. The name keeps its
  // backslash; only the part before the extension changes.
  location.MakeNameUnique();
  EXPECT_EQ(location.GetName(), "Synths\\Pad-2.hom");
  CModuleFileLocation fresh(2, "Synths\\Lead.hom");
  fresh.MakeNameUnique();
  EXPECT_EQ(fresh.GetName(), "Synths\\Lead.hom");
  // Kind 0 has no path to look for, so the name stays as it is.
  CModuleFileLocation none(0, "Pad.hom");
  none.MakeNameUnique();
  EXPECT_EQ(none.GetName(), "Pad.hom");
  wb::SetModulesUserDataFolder(nullptr);
}

}  // namespace
