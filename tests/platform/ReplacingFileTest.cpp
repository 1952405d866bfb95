// The replacing file: what it writes takes the destination's place only when whole and on the
// disk. A failed write (a full file system, a write error of a device) leaves the earlier file as
// it was and says why; a symbolic link is written where it leads and stays a link; a device or a
// pipe is written through and stays what it is; a folder or a socket is refused with a reason.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/ReplacingFile.h"
#include "tests/support/TempFolder.h"

namespace {

using wb::test::ReadFileText;
using wb::test::TempFolder;

mode_t ModeOf(const std::string& path, bool follow = true) {
  struct stat st {};
  EXPECT_EQ(follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

// The names in a folder, so that a test can see that no temporary file stayed behind.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplacingFile, ReplacesAWholeFileKeepingItsPermissions) {
  TempFolder dir;
  const std::string path = dir.Write("a.bin", "old contents");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  CReplacingFile file;
  ASSERT_TRUE(file.Open(path));
  ASSERT_TRUE(file.Write("new ", 4));
  ASSERT_TRUE(file.Write("bytes", 5));
  ASSERT_TRUE(file.WriteAt(0, "NEW", 3));
  EXPECT_EQ(ReadFileText(path), "old contents");  // nothing shows before the commit
  ASSERT_TRUE(file.Commit()) << file.Why();
  EXPECT_EQ(ReadFileText(path), "NEW bytes");
  EXPECT_EQ(ModeOf(path) & 07777, 0640u);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.bin"});
}

TEST(ReplacingFile, AbortLeavesTheOldFileAndNoTemporary) {
  TempFolder dir;
  const std::string path = dir.Write("a.bin", "old");
  {
    CReplacingFile file;
    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(file.Write("half of it", 10));
  }  // destroyed without a commit
  EXPECT_EQ(ReadFileText(path), "old");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.bin"});
}

// Each link case: how the destination is laid out, and the file that must hold the bytes after.
TEST(ReplacingFile, WritesWhereASymbolicLinkLeads) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link name -> what it holds
    std::string destination;
    std::string written;  // the file that holds the new bytes
  };
  const std::vector<Case> cases = {
      {"a relative link to a file in another folder", {{"out.hom", "sub/real.hom"}}, "out.hom", "sub/real.hom"},
      {"an absolute link", {{"abs.hom", "@/sub/real.hom"}}, "abs.hom", "sub/real.hom"},
      {"a chain of two links, the second relative to its own folder",
       {{"first.hom", "sub/second.hom"}, {"sub/second.hom", "real.hom"}}, "first.hom", "sub/real.hom"},
      {"a link to a file not made yet", {{"dangling.hom", "sub/new.hom"}}, "dangling.hom", "sub/new.hom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    dir.Write("sub/real.hom", "old");
    for (const auto& [name, to] : c.links) {
      const std::string target = to[0] == '@' ? dir.Path() + to.substr(1) : to;
      ASSERT_EQ(::symlink(target.c_str(), (dir / name).c_str()), 0) << name;
    }
    std::string why;
    ASSERT_TRUE(wb::ReplaceFileWith(dir / c.destination, "new", 3, &why)) << why;
    EXPECT_EQ(ReadFileText(dir / c.written), "new");
    for (const auto& link : c.links) EXPECT_TRUE(S_ISLNK(ModeOf(dir / link.first, false))) << link.first;
    for (const char* folder : {"", "sub"}) {
      for (const std::string& name : Names(dir / folder)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
  }
}

TEST(ReplacingFile, ALoopOfLinksIsRefused) {
  TempFolder dir;
  ASSERT_EQ(::symlink("b", (dir / "a").c_str()), 0);
  ASSERT_EQ(::symlink("a", (dir / "b").c_str()), 0);
  CReplacingFile file;
  EXPECT_FALSE(file.Open(dir / "a"));
  EXPECT_EQ(file.LastError(), ELOOP);
  EXPECT_TRUE(S_ISLNK(ModeOf(dir / "a", false)));
}

// A character device is written through and stays a device: /dev/null takes the bytes, /dev/full
// refuses them as a full disk does, and the failure is told.
TEST(ReplacingFile, WritesThroughACharacterDevice) {
  std::string why;
  EXPECT_TRUE(wb::ReplaceFileWith("/dev/null", "bytes", 5, &why)) << why;
  EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));
  EXPECT_FALSE(wb::ReplaceFileWith("/dev/full", "bytes", 5, &why));
  EXPECT_EQ(why, std::strerror(ENOSPC));
  EXPECT_TRUE(S_ISCHR(ModeOf("/dev/full")));
}

// A pipe gets the bytes in one go at the commit, the header patched in place first (as a WAV
// writer does), and stays a pipe.
TEST(ReplacingFile, WritesThroughAPipe) {
  TempFolder dir;
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] { got = ReadFileText(fifo); });
  CReplacingFile file;
  ASSERT_TRUE(file.Open(fifo)) << file.Why();
  ASSERT_TRUE(file.Write("size=?? body", 12));
  ASSERT_TRUE(file.WriteAt(5, "12", 2));
  ASSERT_TRUE(file.Commit()) << file.Why();
  reader.join();
  EXPECT_EQ(got, "size=12 body");
  EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
}

TEST(ReplacingFile, RefusesWhatCannotBeWrittenAsAFile) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "folder");
  const std::string socketPath = dir / "socket";
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  struct Case {
    std::string path;
    std::string why;
    mode_t kind;
  };
  const std::vector<Case> cases = {
      {dir / "folder", "it is a folder", S_IFDIR},
      {socketPath, "it is a socket (only a regular file, a character device or a pipe is written)", S_IFSOCK},
      {dir / "missing/x.hom", std::strerror(ENOENT), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CReplacingFile file;
    EXPECT_FALSE(file.Open(c.path));
    EXPECT_EQ(file.Why(), c.why);
    if (c.kind) EXPECT_EQ(ModeOf(c.path) & S_IFMT, c.kind);
  }
  ::close(s);
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"folder", "socket"}));
}

// While it lives, the effective user is "nobody" when the test runs as root (who may write any
// file), so that permissions count as they do for a user; nothing changes for a user.
class AsAUser {
 public:
  AsAUser() {
    if (::geteuid() == 0) m_switched = ::seteuid(65534) == 0;
  }
  ~AsAUser() {
    if (m_switched) EXPECT_EQ(::seteuid(0), 0);
  }
  bool Ready() const { return ::geteuid() != 0; }

 private:
  bool m_switched = false;
};

TEST(ReplacingFile, WhatTheUserMayNotWriteIsRefusedAndKept) {
  TempFolder dir;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
  struct Case {
    std::string name;
    mode_t file, folder;  // the permissions of the file and of its folder
    bool written;
  };
  const std::vector<Case> cases = {
      {"read-only file", 0444, 0777, false},
      {"file in a read-only folder", 0666, 0555, false},
      {"file anyone may write", 0666, 0777, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir / c.name;
    const std::string path = dir.Write(c.name + "/o.hom", "old contents");
    ASSERT_EQ(::chmod(path.c_str(), c.file), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folder), 0);
    {
      AsAUser user;
      ASSERT_TRUE(user.Ready());
      std::string why;
      EXPECT_EQ(wb::ReplaceFileWith(path, "new", 3, &why), c.written) << why;
      EXPECT_EQ(why, c.written ? "" : std::strerror(EACCES));
    }
    EXPECT_EQ(ReadFileText(path), c.written ? "new" : "old contents");
    EXPECT_EQ(ModeOf(path) & 07777, c.file);
    EXPECT_EQ(Names(folder), std::vector<std::string>{"o.hom"});
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  }
  // A copy of a read-only file stays writable by its owner: copying it again is not refused.
  const std::string source = dir.Write("template.so", "template");
  ASSERT_EQ(::chmod(source.c_str(), 0444), 0);
  const std::string copy = dir / "copy.so";
  {
    AsAUser user;
    for (int time = 0; time < 2; ++time) {
      std::string why;
      EXPECT_TRUE(wb::ReplaceFileWithCopy(copy, source, &why)) << why;
    }
  }
  EXPECT_EQ(ModeOf(copy) & 07777, 0644u);
  EXPECT_EQ(ReadFileText(copy), "template");
}

// A small tmpfs of its own (root alone may mount one), filled up but for a few blocks.
class FullFileSystem {
 public:
  FullFileSystem() {
    if (::geteuid() != 0) {
      m_skip = "needs root to mount a small tmpfs (CI runs as root)";
      return;
    }
    if (::mount("wbfull", m_dir.Path().c_str(), "tmpfs", 0, "size=256k,mode=0755") != 0) {
      m_skip = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return;
    }
    m_mounted = true;
  }
  ~FullFileSystem() {
    if (m_mounted) ::umount2(m_dir.Path().c_str(), MNT_DETACH);
  }
  const std::string& Skip() const { return m_skip; }
  std::string operator/(const std::string& name) const { return m_dir / name; }
  // Fills the file system with a file of its own, then frees about `room` bytes of it.
  void Fill(size_t room) {
    const std::string filler = m_dir / "filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::vector<char> block(4096, 'f');
    off_t size = 0;
    for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;) size += n;
    ::close(fd);
    ASSERT_EQ(::truncate(filler.c_str(), std::max<off_t>(0, size - static_cast<off_t>(room))), 0);
  }

 private:
  TempFolder m_dir;
  bool m_mounted = false;
  std::string m_skip;
};

TEST(ReplacingFile, AFullFileSystemLeavesTheOldFile) {
  FullFileSystem disk;
  if (!disk.Skip().empty()) GTEST_SKIP() << disk.Skip();
  const std::string old(20000, 'o');
  const std::string path = disk / "o.hom";
  ASSERT_TRUE(wb::ReplaceFileWith(path, old.data(), old.size()));
  disk.Fill(8192);
  const std::string bigger(64 * 1024, 'n');
  std::string why;
  EXPECT_FALSE(wb::ReplaceFileWith(path, bigger.data(), bigger.size(), &why));
  EXPECT_EQ(why, std::strerror(ENOSPC));
  EXPECT_EQ(ReadFileText(path), old);
  std::string copyWhy;
  const std::string source = disk / "filler";
  EXPECT_FALSE(wb::ReplaceFileWithCopy(path, source, &copyWhy));
  EXPECT_EQ(copyWhy, "cannot write " + path + ": " + std::strerror(ENOSPC));
  EXPECT_EQ(ReadFileText(path), old);
  const std::string small(100, 's');  // what still fits is written
  EXPECT_TRUE(wb::ReplaceFileWith(path, small.data(), small.size(), &why)) << why;
  EXPECT_EQ(ReadFileText(path), small);
}

}  // namespace
