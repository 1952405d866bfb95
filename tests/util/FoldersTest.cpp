// Folders and file helpers: names, unique names, recursive find and delete (links never
// followed), the private temporary folder, the lock probe and running a program without a shell.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/RunMode.h"
#include "util/Folders.h"
#include "tests/support/ScopedSetting.h"
#include "tests/support/TempFolder.h"

namespace {

using wb::test::TempFolder;

// The cut is at the last separator of either kind, and the folder comes back without it. So
// "/a/b/" gives folder "/a/b" and an empty name, while "bare.rb" gives an empty folder.
TEST(Folders, NamesAndPathsSplitAtEitherSeparator) {
  struct Case {
    const char* path;
    const char* folder;
    const char* file;
  };
  const Case cases[] = {
      {"/a/b/c.txt", "/a/b", "c.txt"}, {"C:\\x\\y.wav", "C:\\x", "y.wav"}, {"bare.rb", "", "bare.rb"},
      {"/a/b/", "/a/b", ""},           {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetFolderOfPath(c.path), c.folder) << c.path;
    EXPECT_EQ(GetFileNameOfPath(c.path), c.file) << c.path;
  }
  // SplitOffExtension changes its argument in place. It takes everything from the last dot on, dot
  // included, so "dir/song.tar.gz" keeps ".tar". Without a dot the text stays as it was and the
  // result is empty.
  CString path = "dir/song.tar.gz";
  EXPECT_EQ(SplitOffExtension(path), ".gz");
  EXPECT_EQ(path, "dir/song.tar");
  CString plain = "noext";
  EXPECT_EQ(SplitOffExtension(plain), "");
  EXPECT_EQ(plain, "noext");
  EXPECT_EQ(AddTrailingSeparator("/a"), "/a/");
  EXPECT_EQ(AddTrailingSeparator("C:\\a\\"), "C:\\a\\");
  EXPECT_EQ(GetFullPath("/a/./b/../c"), "/a/c");
}

// A reserved device name gets "fn_" in front whatever its case, with or without an extension;
// "console" and "com10" only begin like one and stay. Each forbidden character, the tab included,
// becomes one underscore, so the length is kept.
TEST(Folders, MakeValidFileName) {
  const std::pair<const char*, const char*> cases[] = {
      {"CON.txt", "fn_CON.txt"}, {"lpt9", "fn_lpt9"},     {"a:b?c", "a_b_c"},
      {"console", "console"},    {"x/y\\z\t", "x_y_z_"}, {"com10.txt", "com10.txt"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(MakeValidFileName(in), out) << in;
}

// The name is changed in place, with the counter put before the extension. With song.wav and
// song-1.wav both taken the first free one is song-2.wav; a name that is free already is left
// alone.
TEST(Folders, MakeUniqueFileNameCountsPastExistingNames) {
  TempFolder temp;
  temp.Write("song.wav", "");
  temp.Write("song-1.wav", "");
  temp.Write("name", "");
  CString song = "song.wav", name = "name", fresh = "fresh.txt";
  MakeUniqueFileName(temp.Path().c_str(), song);
  MakeUniqueFileName(temp.Path().c_str(), name);
  MakeUniqueFileName(temp.Path().c_str(), fresh);
  EXPECT_EQ(song, "song-2.wav");
  EXPECT_EQ(name, "name-1");
  EXPECT_EQ(fresh, "fresh.txt");
}

TEST(Folders, FindFilesRecursiveFilterAndDepth) {
  TempFolder temp;
  temp.Write("a.rb", "");
  temp.Write("B.RB", "");
  temp.Write("noext", "");
  temp.Write("sub/c.rb", "");
  temp.Write("sub/deeper/d.txt", "");
  // The results are not sorted here, so the expected lists fix the order too: names compare by
  // byte, which puts "B.RB" (0x42) before "a.rb" (0x61).
  auto find = [&](const char* filter, int depth, bool withRoot = false, const char* subPath = "") {
    std::vector<CString> found;
    FindFilesRecursive(temp.Path().c_str(), found, filter, withRoot, subPath, depth);
    std::vector<std::string> out;
    for (const CString& f : found) out.push_back(f.str());
    return out;
  };
  const std::vector<std::string> rb = {"B.RB", "a.rb", "sub/c.rb"};
  // The filter is a list of extensions, split at commas or semicolons. Case, a leading "*." or "."
  // and empty entries make no difference, so these three forms find the same files.
  EXPECT_EQ(find("rb", 100), rb);
  EXPECT_EQ(find("*.RB", 100), rb);
  EXPECT_EQ(find("@;.rb;", 100), rb);
  EXPECT_EQ(find("*.rb, *.TXT", 100), (std::vector<std::string>{"B.RB", "a.rb", "sub/c.rb", "sub/deeper/d.txt"}));
  EXPECT_EQ(find("", 1), (std::vector<std::string>{"B.RB", "a.rb", "noext"}));  // only the root's own files
  // Depth counts folder levels with the root as the first, so 0 finds nothing at all.
  EXPECT_TRUE(find("", 0).empty());
  // With withRoot the full path is given. The sub path may start with a separator and may use
  // backslashes; the result has forward slashes all the same.
  EXPECT_EQ(find("txt", 100, true, "\\sub"), (std::vector<std::string>{temp.Path() + "/sub/deeper/d.txt"}));
}

TEST(Folders, CreateAndDeleteFolderTreesWithoutFollowingLinks) {
  TempFolder temp, outside;
  const std::string kept = outside.Write("keep.txt", "keep");
  const CString tree = (temp / "x/y/z").c_str();
  // The result tells whether the folder was there before, so false is not a failure here.
  EXPECT_FALSE(CreateFolderPath(tree));  // made now
  EXPECT_TRUE(CreateFolderPath(tree));   // existed
  EXPECT_TRUE(FolderExists(tree));
  temp.Write("x/y/file.txt", "data");
  ASSERT_EQ(symlink(outside.Path().c_str(), (temp / "x/y/link").c_str()), 0);
  ASSERT_EQ(symlink(kept.c_str(), (temp / "x/filelink").c_str()), 0);

  DeleteFolderRecursive((temp / "x").c_str());
  EXPECT_FALSE(std::filesystem::exists(temp / "x"));
  EXPECT_EQ(wb::test::ReadFileText(kept), "keep");  // what the links pointed at is untouched

  // A link in place of the folder itself goes; its target stays.
  ASSERT_EQ(symlink(outside.Path().c_str(), (temp / "alias").c_str()), 0);
  DeleteFolderRecursive((temp / "alias").c_str());
  // symlink_status looks at the link itself. A plain exists would follow it and report on the
  // target instead.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temp / "alias")));
  EXPECT_TRUE(std::filesystem::exists(kept));
}

// The folders a write made go again when it failed (those still empty, up to the first that was
// missing); kept ones, folders that were there and folders something was written into stay.
TEST(Folders, MadeFoldersGoWhenTheWriteFailed) {
  struct Case {
    const char* what;
    bool keep;
    const char* written;  // a file written below the folder meanwhile, or null
    std::vector<std::string> left;
  };
  const std::vector<Case> cases = {
      {"a failed write", false, nullptr, {"there"}},
      {"a write that succeeded", true, nullptr, {"there", "there/a", "there/a/b", "there/a/b/c"}},
      {"a failed write that left a file", false, "there/a/b/x", {"there", "there/a", "there/a/b", "there/a/b/x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder temp;
    // This folder is older than the CMadeFolders object, so it has to survive in every case; only
    // a, b and c are made by the object.
    std::filesystem::create_directory(temp / "there");
    {
      // The destructor does the removing, so this block has to end before the tree is listed
      // below.
      CMadeFolders made((temp / "there/a/b/c").c_str());
      EXPECT_TRUE(FolderExists((temp / "there/a/b/c").c_str()));
      // In the last case x keeps b from being empty: c goes, the removal stops at b, and a stays
      // with it.
      if (c.written) temp.Write(c.written, "x");
      if (c.keep) made.Keep();
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.Path()))
      left.push_back(std::filesystem::relative(entry.path(), temp.Path()).string());
    // A directory iterator gives its entries in no set order, so they are sorted before the
    // comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left);
  }
}

TEST(Folders, MadeFoldersSayWhyALevelCannotBeMade) {
  TempFolder temp;
  temp.Write("afile", "a plain file");
  {
    CMadeFolders made((temp / "afile/sub/deeper").c_str());
    // The message names the first level that failed, "afile/sub", and not the whole path asked
    // for. A plain file in the place of a parent folder makes the system answer ENOTDIR.
    EXPECT_EQ(made.Why(), "cannot make " + (temp / "afile/sub") + ": " + std::strerror(ENOTDIR));
  }
  {
    // Keep is not called, so both levels made here, "there" and "there/sub", are gone again after
    // the block.
    CMadeFolders made((temp / "there/sub").c_str());
    EXPECT_EQ(made.Why(), "");
    EXPECT_TRUE(FolderExists((temp / "there/sub").c_str()));
  }
  EXPECT_FALSE(FolderExists((temp / "there").c_str()));
}

TEST(Folders, CopyFolderContentsHonoursOverwrite) {
  TempFolder from, to;
  from.Write("a.txt", "new");
  from.Write("sub/b.txt", "b");
  to.Write("a.txt", "old");
  // Without overwrite only the file that exists already is passed over; the missing sub/b.txt is
  // still copied and its folder made.
  CopyFolderContents(from.Path().c_str(), to.Path().c_str(), false);
  EXPECT_EQ(wb::test::ReadFileText(to / "a.txt"), "old");
  EXPECT_EQ(wb::test::ReadFileText(to / "sub/b.txt"), "b");
  CopyFolderContents(from.Path().c_str(), to.Path().c_str(), true);
  EXPECT_EQ(wb::test::ReadFileText(to / "a.txt"), "new");

  std::vector<std::pair<CString, int>> folders;
  // The number handed in is the level of the starting folder, so a folder directly below it is
  // listed with 1.
  ListSubfoldersRecursive(to.Path().c_str(), folders, 0);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0].second, 1);
}

TEST(Folders, TheTemporaryFolderIsPrivateAndNew) {
  TempFolder temp;
  // This has to be set before the first CreateTempFolder call, since the parent check and the
  // final empty check both rely on the new folders landing here.
  wb::test::ScopedEnv tmpdir("TMPDIR", temp.Path().c_str());
  const CString first = CreateTempFolder();
  const CString second = CreateTempFolder();
  ASSERT_FALSE(first.IsEmpty());
  EXPECT_NE(first, second);
  EXPECT_EQ(GetFolderOfPath(first), temp.Path().c_str());
  struct stat st;
  // lstat does not follow links, so S_ISDIR below proves a real folder and not a link to one.
  ASSERT_EQ(lstat(first, &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  DeleteFolderRecursive(first);
  DeleteFolderRecursive(second);
  EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
}

TEST(Folders, WholeFileReadingAndWriting) {
  TempFolder temp;
  EXPECT_TRUE(WriteTextFile((temp / "new/dir/t.txt").c_str(), "hello", true));
  EXPECT_FALSE(WriteTextFile((temp / "missing/t.txt").c_str(), "hello", false));
  // ReadTextFile appends to the text it is given, hence "<hello". The failed reads after it must
  // leave that text alone.
  CString text = "<";
  EXPECT_TRUE(ReadTextFile((temp / "new/dir/t.txt").c_str(), text));
  EXPECT_EQ(text, "<hello");
  EXPECT_FALSE(ReadTextFile((temp / "none").c_str(), text));
  EXPECT_FALSE(ReadTextFile((temp / "new").c_str(), text));  // a folder
  // Opening a pipe for plain reading blocks until a writer comes, so a reader that did this would
  // hang the test instead of failing it.
  ASSERT_EQ(mkfifo((temp / "pipe.txt").c_str(), 0600), 0);
  EXPECT_FALSE(ReadTextFile((temp / "pipe.txt").c_str(), text));  // no writer: never waited for
  EXPECT_EQ(text, "<hello");

  BYTE buffer[3];
  // The length goes in as the room in the buffer and comes back as the bytes read: 3 of the 5 in
  // "hello". On failure it comes back as 0xFFFFFFFF, so it is set anew before each call.
  DWORD length = sizeof buffer;
  ReadFileIntoBuffer((temp / "new/dir/t.txt").c_str(), buffer, length);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "hel");
  length = 3;
  ReadFileIntoBuffer((temp / "none").c_str(), buffer, length);
  EXPECT_EQ(length, 0xFFFFFFFFu);
  length = 3;
  ReadFileIntoBuffer((temp / "new/dir/t.txt").c_str(), nullptr, length);
  EXPECT_EQ(length, 0xFFFFFFFFu);

  temp.Write("zip", "PK\x03\x04");
  EXPECT_TRUE(IsZipFile((temp / "zip").c_str()));
  EXPECT_FALSE(IsZipFile((temp / "new/dir/t.txt").c_str()));
  CFile file;
  ASSERT_TRUE(file.Open((temp / "zip").c_str(), CFile::modeRead));
  // Starting at 2 shows that IsZipStream looks at the beginning of the file wherever the position
  // was, and that it leaves the position at 0 and does not restore it.
  file.Seek(2, CFile::begin);
  EXPECT_TRUE(IsZipStream(&file));
  EXPECT_EQ(file.GetPosition(), 0u);
  EXPECT_FALSE(IsZipStream(nullptr));
}

TEST(Folders, IsFileUnlockedSeesAWriteLockAndThrowsForAMissingFile) {
  TempFolder temp;
  const std::string path = temp.Write("locked.bin", "x");
  EXPECT_TRUE(IsFileUnlocked(path.c_str()));
  const int fd = open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // The zero filling matters: a start and length of 0 from SEEK_SET lock the whole file, and an
  // open file description lock requires l_pid to be 0.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // This kind of lock belongs to the open file description, so a second open in the same process
  // runs into it. A plain F_SETLK lock belongs to the process and would not conflict here.
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
  EXPECT_FALSE(IsFileUnlocked(path.c_str()));
  // Closing the only descriptor of that description releases the lock.
  close(fd);
  EXPECT_TRUE(IsFileUnlocked(path.c_str()));
  // A folder counts as missing too. What is thrown is a bare const char*, which a handler for
  // std::exception would not catch.
  for (const std::string& missing : {temp / "none", temp.Path()}) {
    try {
      IsFileUnlocked(missing.c_str());
      ADD_FAILURE() << missing;
    } catch (const char* text) {
      EXPECT_STREQ(text, "Assumed existing file, actually doesn't exist");
    }
  }
}

TEST(Folders, RunProcessPassesArgumentsWithoutAShell) {
  TempFolder temp;
  // A shell would have run the touch in the working folder, which is where the check below looks
  // for the file.
  const CString out = RunProcess("/bin/echo", {"$(touch pwned)", "a;b", "\"q\""}, temp.Path().c_str(), true, false);
  EXPECT_EQ(out, "$(touch pwned) a;b \"q\"\n");
  EXPECT_FALSE(std::filesystem::exists(temp / "pwned"));
  // A program name without a slash is looked up in the search path, and the third parameter is its
  // working folder.
  EXPECT_EQ(RunProcess("pwd", {}, temp.Path().c_str(), true, false), (temp.Path() + "\n").c_str());
  // Standard error is captured as well as standard output.
  EXPECT_EQ(RunProcess("sh", {"-c", "echo err >&2"}, "", true, false), "err\n");
  // A program that cannot be started gives empty text, the same as one that prints nothing.
  EXPECT_EQ(RunProcess("/nonexistent/program", {}, "", true, false), "");
}

TEST(Folders, InstallFolderOnlyInTheEditingEnvironment) {
  {
    wb::ScopedRunMode editor(0);
    EXPECT_FALSE(GetInstallFolder().IsEmpty());
    EXPECT_TRUE(FolderExists(GetInstallFolder()));
  }
  // The editor's mode above is confined to its block, so the two modes do not overlap.
  wb::ScopedRunMode plugin(3);
  EXPECT_TRUE(GetInstallFolder().IsEmpty());
  // With no install folder these paths start at their own first slash.
  EXPECT_EQ(GetDefaultIconPath(), "/icon.ico");
  EXPECT_EQ(GetVst3TemplatePath(true), "/x64/wbplugin.so");
  EXPECT_EQ(GetVst3TemplatePath(false), "/x86/wbplugin.so");
}

TEST(Folders, ShellFoldersFollowTheXdgVariables) {
  TempFolder temp;
  wb::test::ScopedEnv data("XDG_DATA_HOME", (temp / "data").c_str());
  wb::test::ScopedEnv docs("XDG_DOCUMENTS_DIR", (temp / "docs").c_str());
  wb::test::ScopedEnv home("HOME", temp.Path().c_str());
  EXPECT_EQ(GetAppDataFolder(), (temp / "data").c_str());
  EXPECT_EQ(GetDocumentsFolder(), (temp / "docs").c_str());
  EXPECT_TRUE(FolderExists((temp / "docs").c_str()));  // made on the way
  EXPECT_EQ(GetShellFolderPath(CSIDL_PROGRAM_FILES), temp.Path().c_str());
  // An unknown folder number gives empty text.
  EXPECT_EQ(GetShellFolderPath(0x7777), "");

  int kb = -1, mb = -1;
  float gb = -1;
  EXPECT_TRUE(GetFreeDiskSpace(temp.Path().c_str(), kb, mb, gb));
  EXPECT_GE(kb, 0);
  // Megabytes are whole ones, rounded down: 2047 kB would be 1 MB.
  EXPECT_EQ(mb, kb / 1024);
  EXPECT_FALSE(GetFreeDiskSpace("/nonexistent/path", kb, mb, gb));
}

}  // namespace
