// The text-file components with the stored paths of a schematic: a bare file name and a relative
// path (backslashes, "..") resolve against the start folder, which in a plug-in is the plug-in
// library's folder; without an engine the path is used as it is.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "platform/RunMode.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestKinds.h"
#include "util/Folders.h"

namespace {

using namespace ConnectorTypes;

std::string TextFilesReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ModulePath {
 public:
  explicit ModulePath(const std::string& path) : m_previous(GetModulePath()) { SetModulePath(path.c_str()); }
  ~ModulePath() { SetModulePath(m_previous); }

 private:
  CString m_previous;
};

}  // namespace

TEST(InstTextFiles, StoredPathsResolveBesideThePlugin) {
  wb::test::TempFolder work;
  wb::ScopedRunMode mode(3);
  ModulePath module(work.Path() + "/plug/Wirebench.so");
  wbtest::Schematic s;
  const float at[2] = {0, 0};
  CInst* save = s.Add(wb::FindTypeIdRow(TypeIds::TextSave)->creator(TypeIds::TextSave, s.root(), at));
  CInst* load = s.Add(wb::FindTypeIdRow(TypeIds::TextLoad)->creator(TypeIds::TextLoad, s.root(), at));
  wbtest::CProbe* text = s.Probe({}, {String});
  wbtest::CProbe* path = s.Probe({}, {String, Trigger});
  wbtest::CProbe* got = s.Probe({String, Trigger, Trigger}, {});
  s.Link(text, 0, save, 0);
  s.Link(path, 0, save, 1);
  s.Link(path, 1, save, 2);
  s.Link(path, 0, load, 0);
  s.Link(path, 1, load, 1);
  s.Link(save, 0, got, 1);
  s.Link(load, 0, got, 0);
  s.Link(load, 1, got, 2);
  struct Case {
    const char* stored;
    std::string file;  // where it lands, below the work folder
  };
  for (const Case& c : {Case{"note.txt", "plug/note.txt"}, Case{"sub\\deeper\\x.txt", "plug/sub/deeper/x.txt"},
                        Case{"..\\up.txt", "up.txt"}, Case{".\\sub\\..\\here.txt", "plug/here.txt"}}) {
    SCOPED_TRACE(c.stored);
    text->text = CString("saved as ") + c.stored;
    path->text = c.stored;
    got->triggers.clear();
    path->GetOutput(1)->SendTrigger(path->NewTriggerId());  // saves, then loads
    EXPECT_EQ(TextFilesReadFile(work.Path() + "/" + c.file), std::string("saved as ") + c.stored);
    EXPECT_EQ(got->triggers.size(), 3u);  // saved, text, loaded
    EXPECT_EQ(std::string(load->R2L_GetString(0, 0).GetString()), std::string("saved as ") + c.stored);
  }
  // A missing file empties the text and fires nothing.
  path->text = "missing.txt";
  got->triggers.clear();
  load->L2R_TriggerId(path->NewTriggerId(), 1);
  EXPECT_TRUE(load->R2L_GetString(0, 0).IsEmpty());
  EXPECT_TRUE(got->triggers.empty());
}
