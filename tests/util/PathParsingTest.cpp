// Path splitting against python3's ntpath (splitdrive, basename, splitext, normpath), where
// the run time's splitter agrees with it, plus the cases ntpath does not cover.
#include <gtest/gtest.h>

#include <string>

#include "util/PathParsing.h"

TEST(PathParsing, SplitsLikeNtpath) {
  struct Case {
    const char* path;
    const char* drive;
    const char* directory;
    const char* name;
    const char* extension;
    bool relative;
  };
  // The directory keeps its closing separator and has its slashes turned into backslashes; the
  // extension comes without its dot. Only paths with a directory that does not start at the root
  // count as relative here, so a bare "kick.wav" does not.
  const Case cases[] = {
      {"C:\\dir\\sub\\file.name.wav", "C:", "\\dir\\sub\\", "file.name", "wav", false},
      {"samples/kick.wav", "", "samples\\", "kick", "wav", true},
      {"..\\x.wav", "", "..\\", "x", "wav", true},
      {"kick.wav", "", "", "kick", "wav", false},
      {"\\root\\only\\", "", "\\root\\only\\", "", "", false},
      {"D:noslash.txt", "D:", "", "noslash", "txt", false},
      {"C:/mixed\\seps/a.b.c", "C:", "\\mixed\\seps\\", "a.b", "c", false},
      {"dir\\sub\\noext", "", "dir\\sub\\", "noext", "", true},
      {"C:\\trailing.dot.", "C:", "\\", "trailing.dot", "", false},
      {"E:\\dotted.dir\\file", "E:", "\\dotted.dir\\", "file", "", false},
  };
  for (const Case& c : cases) {
    CParsePath path(c.path);
    EXPECT_EQ(path.GetDrive(), c.drive) << c.path;
    EXPECT_EQ(path.GetDirectory(), c.directory) << c.path;
    EXPECT_EQ(path.GetName(), c.name) << c.path;
    EXPECT_EQ(path.GetExtension(), c.extension) << c.path;
    EXPECT_EQ(path.IsRelative(), c.relative) << c.path;
    // This form gives the text as it was passed in. The parts alone could not restore it, since
    // forward slashes and a closing dot are lost in them.
    EXPECT_EQ(path.GetPath(false, true), c.path);
  }
  CParsePath path("C:\\dir\\file.name.wav");
  EXPECT_EQ(path.GetFolder(), "C:\\dir\\");
  EXPECT_EQ(path.GetFileName(), "file.name.wav");
  EXPECT_EQ(path.GetPath(), "C:\\dir\\file.name.wav");
}

TEST(PathParsing, ResolvesAgainstABaseFolderLikeNtpathNormpath) {
  struct Case {
    const char* path;
    const char* absolute;
  };
  // The base is D:\kits\a, so one ".." drops a and leaves D:\kits. The third path climbs four
  // levels where only two exist, and the surplus stops at the root of the drive.
  const Case cases[] = {
      {"..\\x.wav", "D:\\kits\\x.wav"},
      {"sub\\.\\y.wav", "D:\\kits\\a\\sub\\y.wav"},
      {"..\\..\\..\\..\\z.wav", "D:\\z.wav"},
      {"a\\b\\..\\c\\d.wav", "D:\\kits\\a\\a\\c\\d.wav"},
      {"samples/kick.wav", "D:\\kits\\a\\samples\\kick.wav"},
  };
  for (const Case& c : cases) EXPECT_EQ(CParsePath(c.path).GetAbsolutePath("D:\\kits\\a"), c.absolute) << c.path;
  EXPECT_EQ(CParsePath("samples/kick.wav").GetAbsolutePath("D:\\kits"), "D:\\kits\\samples\\kick.wav");
  EXPECT_EQ(CParsePath("kick.wav").GetAbsolutePath("D:\\kits"), "");  // not relative
  // Empty text is the answer whenever nothing can be resolved: here the path has a drive of its
  // own, and on the next line the base is empty.
  EXPECT_EQ(CParsePath("C:\\a\\kick.wav").GetAbsolutePath("D:\\kits"), "");
  EXPECT_EQ(CParsePath("s\\kick.wav").GetAbsolutePath(""), "");
}

TEST(PathParsing, QuotesFoldersAndEmptyText) {
  CParsePath quoted("\"C:\\Program Files\\My App\\run.exe\"");
  EXPECT_EQ(quoted.GetDirectory(), "\\Program Files\\My App\\");
  EXPECT_EQ(quoted.GetFileName(), "run.exe");

  // The second argument says that the path is a folder, so "set" joins the directory and is not
  // taken for a file name.
  CParsePath folder("C:\\data\\set", true);
  EXPECT_EQ(folder.GetDirectory(), "\\data\\set\\");
  EXPECT_EQ(folder.GetName(), "");
  EXPECT_EQ(folder.GetExtension(), "");
  // A dotted last folder name stays whole.
  EXPECT_EQ(CParsePath("C:\\kits\\v1.2", true).GetFolder(), "C:\\kits\\v1.2\\");
  // A separator that is there already is not doubled.
  EXPECT_EQ(CParsePath("C:\\kits\\v1.2\\", true).GetFolder(), "C:\\kits\\v1.2\\");

  CParsePath empty("");
  EXPECT_EQ(empty.GetPath(), "");
  EXPECT_FALSE(empty.IsRelative());
  EXPECT_EQ(CParsePath("\"\"").GetPath(), "");
}

TEST(PathParsing, LongPathsHaveNoLimit) {
  std::string directory;
  // Ten names of 8 characters and fifty of 9, separators included, make 530, well past the 260 of
  // Windows' MAX_PATH.
  for (int i = 0; i < 60; ++i) directory += "\\folder" + std::to_string(i);
  std::string text = "C:" + directory + "\\deep.file.ext";
  ASSERT_GT(text.size(), 500u);
  CParsePath path{CString(text)};
  EXPECT_EQ(path.GetDrive(), "C:");
  EXPECT_EQ(path.GetDirectory(), CString(directory + "\\"));
  EXPECT_EQ(path.GetName(), "deep.file");
  EXPECT_EQ(path.GetExtension(), "ext");
  EXPECT_EQ(path.GetPath(), CString(text));
  std::string relative = "sub" + directory + "\\x.wav";
  EXPECT_EQ(CParsePath(CString(relative)).GetAbsolutePath("D:\\base"), CString("D:\\base\\" + relative));
}

TEST(PathParsing, Arguments) {
  // The third argument turns on the splitting of what follows the path.
  CParsePath path("C:\\tool.exe -x 1 /y \"two words\" z", false, true);
  EXPECT_EQ(path.GetPath(), "C:\\tool.exe");
  EXPECT_EQ(path.GetPath(true), "C:\\tool.exe-x 1 /y \"two words\" z");  // appended as stored
  const auto& arguments = path.GetArguments();
  // This has to stop the test on a mismatch, since the loop below indexes three entries.
  ASSERT_EQ(arguments.size(), 3u);
  struct Expected {
    char switchChar;
    const char* name;
    const char* value;
  };
  // A word after a switch becomes its value, with any quotes taken off. The z follows a switch
  // that has its value already, so it gets an entry of its own with '/' and an empty name.
  const Expected expected[] = {{'-', "x", "1"}, {'/', "y", "two words"}, {'/', "", "z"}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(arguments[i].m_switch, expected[i].switchChar) << i;
    EXPECT_EQ(arguments[i].m_name, expected[i].name) << i;
    EXPECT_EQ(arguments[i].m_value, expected[i].value) << i;
  }
  // A quoted path keeps its spaces; the arguments start after the quotes.
  CParsePath quoted("\"C:\\My Tools\\t.exe\" /flag", false, true);
  EXPECT_EQ(quoted.GetFileName(), "t.exe");
  ASSERT_EQ(quoted.GetArguments().size(), 1u);
  EXPECT_EQ(quoted.GetArguments()[0].m_name, "flag");
  // An unterminated quote ends the parsing without harm.
  CParsePath open("a.exe \"never closed", false, true);
  EXPECT_TRUE(open.GetArguments().empty());
}
