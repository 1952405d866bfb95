// The registry over the per-hive settings files: every value kind round-trips through the
// file, keys and names match without regard to case, and two processes writing at once keep
// each other's values. XDG_CONFIG_HOME points at a fresh temporary folder for each test.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/RegistryStore.h"
#include "tests/support/TempConfigHome.h"

namespace {

class Registry : public ::testing::Test {
 protected:
  // Gives back an open handle that the caller must close, or null after a recorded failure. The
  // levels above the key need not exist yet.
  HKEY Create(const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }
  wb::test::TempConfigHome m_home;
};

// The data is the raw bytes handed to the registry, so a text carries its closing zero here
// explicitly, or lacks it on purpose.
struct ValueCase {
  const char* name;
  DWORD type;
  std::vector<BYTE> data;
};

}  // namespace

TEST_F(Registry, EveryValueKindRoundTripsThroughTheFile) {
  // The texts hold what a line-based file could spoil: a quote, a backslash, a newline, a byte
  // above 0x7F, zeros inside and a missing closing zero. Each must come back byte for byte,
  // neither cut at a zero nor given one it did not have.
  const std::vector<ValueCase> cases = {
      {"Text", REG_SZ, {'h', 'i', ' ', '"', '\\', '\n', 0xE9, 0}},
      {"Empty text", REG_SZ, {0}},
      {"Text with zero inside", REG_SZ, {'a', 0, 'b', 0}},
      {"Unterminated text", REG_SZ, {'a', 'b'}},
      {"Expand", REG_EXPAND_SZ, {'%', 'H', 'O', 'M', 'E', '%', 0}},
      {"Count", REG_DWORD, {0x0A, 0x00, 0x00, 0x80}},
      {"Binary int", REG_BINARY, {0x01, 0x02, 0x03, 0x04}},
      {"Binary double", REG_BINARY, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
      {"Empty binary", REG_BINARY, {}},
      {"Multi", REG_MULTI_SZ, {'a', 0, 'b', 0, 0}},
      {"Quad", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"", REG_SZ, {'d', 'e', 'f', 0}},  // the unnamed value
      {"Odd \"name\" = [x]\t", REG_DWORD, {1, 0, 0, 0}},
  };
  HKEY key = Create("Software\\Halvercraft\\Wirebench");
  for (const ValueCase& c : cases)
    ASSERT_EQ(RegSetValueExA(key, c.name, 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())),
              ERROR_SUCCESS)
        << c.name;
  RegCloseKey(key);

  // Opened in another case than it was created in, so the reads below also depend on the path
  // matching without regard to case.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\HALVERCRAFT\\wirebench", 0, KEY_READ, &key), ERROR_SUCCESS);
  for (const ValueCase& c : cases) {
    DWORD type = 0, size = 0;
    // With no buffer the call reports the type and the size, which the second call needs for a
    // buffer that fits exactly.
    ASSERT_EQ(RegQueryValueExA(key, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    std::vector<BYTE> data(size);
    ASSERT_EQ(RegQueryValueExA(key, c.name, nullptr, nullptr, data.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(data, c.data) << c.name;
  }
  // A buffer too small asks for more; a missing value is not found.
  BYTE small[2];
  // In: the room in the buffer, 2 bytes. Out: the size the value needs, 8 for the quad.
  DWORD size = sizeof small;
  EXPECT_EQ(RegQueryValueExA(key, "Quad", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(RegQueryValueExA(key, "quad", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);  // any case
  EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // Opened for reading only: writes are refused.
  EXPECT_EQ(RegSetValueExA(key, "Count", 0, REG_DWORD, small, 2), ERROR_ACCESS_DENIED);
  RegCloseKey(key);

  // The file is text a person can read.
  std::ifstream file(wb::CRegistryStore("HKEY_CURRENT_USER").FilePath());
  // The extra parentheses around the first iterator keep this from being read as the declaration
  // of a function.
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[Software\\Halvercraft\\Wirebench]\n"), std::string::npos);
  // The bytes 0A 00 00 80 are a little-endian number, so the file shows 8000000a.
  EXPECT_NE(text.find("\"Count\"=dword:8000000a\n"), std::string::npos);
  EXPECT_NE(text.find("\"Binary int\"=hex:01,02,03,04\n"), std::string::npos);
  // In the file the quote and the backslash each have a backslash before them, the newline is
  // written as \x0a, the byte E9 stands as it is, and the closing zero is not shown.
  EXPECT_NE(text.find("\"Text\"=\"hi \\\"\\\\\\x0a\xE9\"\n"), std::string::npos);
}

TEST_F(Registry, KeysOpenCreateEnumerateAndDelete) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Missing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\asio\\Driver A", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, &disposition),
            ERROR_SUCCESS);
  // The key is reported as new, and the missing levels above it were made in the same call.
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(key);
  HKEY b = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\asio\\Driver B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &b, &disposition),
            ERROR_SUCCESS);
  RegCloseKey(b);
  // Hives are kept apart.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\asio", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\asio", 0, KEY_READ, &key), ERROR_SUCCESS);
  char name[64];
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    // The call takes the room in the buffer and gives back the length without the zero, so the
    // size is set again each turn. Left at 8 after "Driver A", it would have no room for "Driver
    // B" and its zero, which need 9.
    DWORD size = sizeof name;
    LSTATUS r = RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(r, ERROR_SUCCESS);
    names.emplace_back(name, size);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Driver A", "Driver B"}));
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "software\\asio"), ERROR_ACCESS_DENIED);  // has subkeys
  // The path is relative to the open handle, here software\asio.
  EXPECT_EQ(RegDeleteKeyA(key, "Driver A"), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\asio\\driver a", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

// A file that holds the section of a key but none for the keys above it (as a person writes the
// device settings): the keys above exist, list the key and hold no values.
TEST_F(Registry, KeysAboveASectionExistWithoutSectionsOfTheirOwn) {
  const std::string file = wb::CRegistryStore("HKEY_CURRENT_USER").FilePath();
  // No value has been written yet, so the folder may not exist, and an ofstream does not create
  // it.
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  // The stream is a temporary: it is flushed and closed at the end of this statement, before the
  // first key is opened.
  std::ofstream(file) << "[Software\\Vendor\\Devices]\n\"COM7\"=\"/dev/pts/3\"\n\n"
                         "[Software\\Vendor\\Devices\\HID\\board]\n\"Path\"=\"/dev/pts/4\"\n\n"
                         "[Software\\Vendor\\Devices\\Joystick\\stick\\axes]\n\"X\"=dword:00000001\n";
  // Lists the direct subkeys of a path. A key that cannot be opened gives "(none)", which keeps it
  // apart from a key that exists and has no subkeys, an empty list.
  auto subkeys = [](const char* path) {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::vector<std::string>{"(none)"};
    char name[64];
    for (DWORD i = 0;; ++i) {
      DWORD size = sizeof name;
      if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      names.emplace_back(name, size);
    }
    RegCloseKey(key);
    return names;
  };
  // Paths match by whole names: "HI" is the start of "HID" but no key. Joystick lists "stick"
  // alone, not "axes", which lies one level further down.
  const struct {
    const char* path;
    std::vector<std::string> subkeys;
  } cases[] = {
      {"Software", {"Vendor"}},
      {"Software\\Vendor\\Devices", {"HID", "Joystick"}},
      {"software\\vendor\\devices\\hid", {"board"}},
      {"Software\\Vendor\\Devices\\Joystick", {"stick"}},
      {"Software\\Vendor\\Devices\\Joystick\\stick", {"axes"}},
      {"Software\\Vendor\\Devices\\HID\\board", {}},
      {"Software\\Vendor\\Devices\\Gamepad", {"(none)"}},
      {"Software\\Vendor\\Devices\\HI", {"(none)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(subkeys(c.path), c.subkeys) << c.path;
  // A key above holds no values until one is written there; the other sections keep theirs.
  HKEY hid = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Vendor\\Devices\\HID", 0, KEY_ALL_ACCESS, &hid), ERROR_SUCCESS);
  DWORD size = 0;
  // "Path" belongs to the section of the subkey "board"; it must not show through in the key
  // above.
  EXPECT_EQ(RegQueryValueExA(hid, "Path", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  const DWORD one = 1;
  // This write gives HID a value of its own, on which the deletion at the end of the test depends.
  EXPECT_EQ(RegSetValueExA(hid, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
  RegCloseKey(hid);
  EXPECT_EQ(subkeys("Software\\Vendor\\Devices\\HID"), (std::vector<std::string>{"board"}));
  // "/dev/pts/4" is 10 characters, and the closing zero makes 11.
  EXPECT_EQ(wb::CRegistryStore("HKEY_CURRENT_USER").GetValue("Software\\Vendor\\Devices\\HID\\board", "Path")->data.size(), 11u);
  // The key with subkeys cannot be deleted; its last subkey can, and then it stays (written).
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Vendor\\Devices\\HID"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Vendor\\Devices\\HID\\board"), ERROR_SUCCESS);
  // An empty list and not "(none)": with its last subkey gone, HID still exists through the
  // "Count" written above.
  EXPECT_EQ(subkeys("Software\\Vendor\\Devices\\HID"), (std::vector<std::string>{}));
}

TEST_F(Registry, BadFileLinesAreSkipped) {
  // Two lines survive, "ok" and the unnamed "@", whose carriage return is dropped. The others fail
  // one by one: no section yet, digits that are not hexadecimal, a quote left open, a last byte of
  // one digit, and a type that is not a number.
  auto keys = wb::CRegistryStore::Parse(
      "garbage\n\"orphan\"=dword:00000001\n[A\\B]\n\"ok\"=dword:00000002\n\"bad\"=dword:zz\n\"cut\"=\"open\n"
      "\"hex\"=hex(7):61,0\n\"n\"=hex(x):00\n@=\"default\"\r\n");
  ASSERT_EQ(keys.size(), 1u);
  // The parsed keys are filed under the path in lower case, so [A\B] is found as a\b.
  const auto& values = keys.at("a\\b").values;
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].first, "ok");
  EXPECT_EQ(values[1].first, "");
  EXPECT_EQ(values[1].second.data, (std::vector<BYTE>{'d', 'e', 'f', 'a', 'u', 'l', 't', 0}));
}

TEST_F(Registry, TwoProcessesWritingAtOnceKeepEachOthersValues) {
  // The key is made and closed before the fork, so the children have just to open it, each with a
  // handle of its own.
  HKEY key = Create("Software\\Shared");
  RegCloseKey(key);
  constexpr int kWrites = 40;
  pid_t children[2];
  for (int child = 0; child < 2; ++child) {
    // A child must leave through _exit: returning would run the rest of the tests and the
    // fixture's destructor a second time. Its exit code tells a failed open, 1, from a failed
    // write, 2.
    children[child] = fork();
    ASSERT_GE(children[child], 0);
    if (children[child] == 0) {
      HKEY k = nullptr;
      if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Shared", 0, KEY_WRITE, &k) != ERROR_SUCCESS) _exit(1);
      for (int i = 0; i < kWrites; ++i) {
        // The names differ between the children, p0-0 to p0-39 and p1-0 to p1-39, so a write that
        // overwrote the other's shows as fewer than 80 values.
        std::string name = "p" + std::to_string(child) + "-" + std::to_string(i);
        DWORD v = static_cast<DWORD>(i);
        if (RegSetValueExA(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4) != ERROR_SUCCESS) _exit(2);
      }
      RegCloseKey(k);
      _exit(0);
    }
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // False when a signal ended the child, in which case there is no exit code to look at.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  auto values = wb::CRegistryStore("HKEY_CURRENT_USER").Values("Software\\Shared");
  ASSERT_TRUE(values);
  EXPECT_EQ(values->size(), 2u * kWrites);
}

// The settings file is read once and again only when it changed: three rounds of reads of a
// hundred values cost one reading of a file that did not change; a save by another process, the
// file edited in place (its inode and size kept) and Reload are each seen at the next read.
TEST_F(Registry, TheFileIsReadOnceAndAgainOnlyWhenItChanged) {
  namespace fs = std::filesystem;
  const std::string file = wb::CRegistryStore("HKEY_CURRENT_USER").FilePath();
  fs::create_directories(fs::path(file).parent_path());
  {
    std::ofstream out(file);
    // Four letters, as are the later "bbbb" and "cccc", so that the edit in place can keep the
    // file's size.
    out << "[Software\\Halvercraft\\Wirebench]\n\"Word\"=\"aaaa\"\n";
    // Back to decimal after each value: otherwise the name after V9 would be "Va" and not "V10".
    for (int i = 0; i < 100; ++i) out << "\"V" << i << "\"=dword:" << std::hex << std::setw(8) << std::setfill('0') << i << std::dec << "\n";
  }
  // Written long ago: its times are no longer those of a file that may still be changing.
  const auto settle = [&](int hoursAgo) { fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(hoursAgo)); };
  // Each later call of settle uses another number of hours, so every step gives the file a time it
  // did not have before.
  settle(3);
  // The counter is shared by all stores in the process, so the test looks at differences from here
  // on.
  const unsigned long first = wb::CRegistryStore::FileReads();
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Halvercraft\\Wirebench", 0, KEY_READ, &key), ERROR_SUCCESS);
  const auto word = [&] {
    char text[16] = {};
    DWORD size = sizeof text;
    return RegQueryValueExA(key, "Word", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS
               ? std::string(text)
               : std::string("(none)");
  };
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 100; ++i) {
      DWORD value = 0, size = 4;
      ASSERT_EQ(RegQueryValueExA(key, ("V" + std::to_string(i)).c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                ERROR_SUCCESS);
      ASSERT_EQ(value, static_cast<DWORD>(i));
    }
  // The one reading covers opening the key and all 300 queries.
  EXPECT_EQ(wb::CRegistryStore::FileReads() - first, 1u) << "the unchanged file was read again";

  // The order matters: the second case looks for the "bbbb" that the first one saved.
  const struct {
    const char* change;
    std::function<void()> make;
    const char* word;
  } cases[] = {
      {"a save by another process",
       [] {
         const pid_t child = fork();
         if (child == 0) {
           HKEY k = nullptr;
           const BYTE text[] = "bbbb";
           _exit(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Halvercraft\\Wirebench", 0, KEY_WRITE, &k) == ERROR_SUCCESS &&
                         RegSetValueExA(k, "Word", 0, REG_SZ, text, sizeof text) == ERROR_SUCCESS
                     ? 0
                     : 1);
         }
         int status = 1;
         // A failed ASSERT leaves just this lambda; the comparison of the word after it still
         // runs.
         ASSERT_EQ(waitpid(child, &status, 0), child);
         ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
       },
       "bbbb"},
      {"the file edited in place, its inode and size kept",
       [&] {
         // The saved file is given an old time and read once, so that the store holds exactly this
         // state before the edit.
         settle(2);
         EXPECT_EQ(word(), "bbbb");
         const auto inodeOf = [&] {
           struct stat info{};
           return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
         };
         const auto inode = inodeOf();
         // Opened for reading and writing without truncation, which keeps the contents and the
         // inode.
         std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
         std::string text((std::istreambuf_iterator<char>(io)), std::istreambuf_iterator<char>());
         const size_t at = text.find("\"bbbb\"");
         ASSERT_NE(at, std::string::npos);
         // One past the match, to step over the opening quote.
         io.seekp(static_cast<std::streamoff>(at + 1));
         io << "cccc";
         // Closed before the time is set below, since a later flush would change the time again.
         io.close();
         EXPECT_EQ(inodeOf(), inode);
         // Inode and size are as before, so the edit has to be noticed by the file's times.
         settle(1);
       },
       "cccc"},
  };
  for (const auto& c : cases) {
    c.make();
    EXPECT_EQ(word(), c.word) << c.change;
  }
  // Reload reads the file again though nothing changed.
  settle(4);
  // This read takes in the time just set, so the count taken next is steady until Reload.
  EXPECT_EQ(word(), "cccc");
  const unsigned long settled = wb::CRegistryStore::FileReads();
  EXPECT_EQ(word(), "cccc");
  EXPECT_EQ(wb::CRegistryStore::FileReads(), settled);
  wb::CRegistryStore::Reload();
  EXPECT_EQ(word(), "cccc");
  // One reading more, although neither the file nor its times changed since the last read.
  EXPECT_EQ(wb::CRegistryStore::FileReads(), settled + 1);
  RegCloseKey(key);
}
