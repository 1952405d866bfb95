// The records of a product file against an independent reader and writer in python
// (tests/plugin/product_tool.py, struct and zipfile): the plug-in header, the ZIP container and
// the appended archive, with the damaged archives that must fail cleanly with nothing extracted.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "engine/CompressedSchematicArchive.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "startup/AppendedArchive.h"
#include "startup/PluginHeader.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"

namespace {

using wb::test::ReadFileText;
using wb::test::ReadFixture;
using wb::test::RunShell;
using wb::test::StoreBytes;
using wb::test::TempFolder;

// Checks the product file's formats in both directions: fixture bytes are read by the C++ readers,
// and bytes from the C++ writers are compared with a fixture or handed to python. The header tests
// share one set of sample values, so SampleHeader, the stored fixture and the field checks must
// change together. The container tests go through an archive object whose output is complete only
// after Close. The appended-archive tests collect entries in a writer, write them on Finish behind
// a copy of a base file, and read them back partly into memory and partly into a temporary folder.
// Tests that write to disk use their own temporary folders, so checks on what is left there are
// not disturbed by other tests.
const std::string kProductFormatFixtures = std::string(WB_TEST_DATA_DIR) + "/fixtures/";
const std::string kProductFormatPython = "python3 " + std::string(WB_TEST_DATA_DIR) + "/product_tool.py";

// repr() of a python expression over what the python reader finds in a product file (as `p`).
std::string PythonCheck(const std::string& path, const std::string& expression) {
  // The shell sees the path in single quotes and the expression in double quotes, so python
  // strings inside an expression must use single quotes.
  const auto r = RunShell(kProductFormatPython + " check '" + path + "' \"" + expression + "\"");
  // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a function that
  // returns a value. After a failure the caller still compares whatever was printed.
  EXPECT_EQ(r.status, 0) << r.out;
  // Trailing newlines are removed so that callers can compare with the bare repr text.
  std::string out = r.out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Holds the same field values as header.bin, apart from the colour's top byte. The values mostly
// differ from field to field, so that two swapped fields show up as a difference.
CPluginHeader SampleHeader() {
  CPluginHeader h;
  h.m_version = 175;
  h.m_vst3 = true;
  h.m_x64 = true;
  h.m_componentCount = 3;
  h.m_panelColour = 0x80112233;  // alpha is dropped on the way out
  h.m_zoom = 2.5f;
  h.m_codeBufferSize = 123456;
  h.m_scriptTimeout = 4000;
  h.m_waveTableFiles = false;
  h.m_hostMayResize = true;
  h.m_editorWidth = 640;
  h.m_editorHeight = 480;
  h.m_category = 25;
  h.m_pluginName = "Test Synth";
  h.m_vendor = "Halver";
  h.m_email = "a@b.c";
  h.m_url = "http://x";
  h.m_versionNumber = 7;
  // Sixteen different bytes, 0 to 15, make a reordered or shortened class id visible.
  for (int i = 0; i < 16; ++i) h.m_classId[static_cast<size_t>(i)] = static_cast<BYTE>(i);
  h.m_programCount = 4;
  h.m_parameterCount = 9;
  return h;
}

// --- plug-in header ---

TEST(PluginHeader, WritesThePythonWritersBytesExceptTheColourPad) {
  std::vector<BYTE> expected = ReadFixture("header.bin");
  const std::vector<BYTE> written = StoreBytes([](CArchive& ar) { WritePluginHeader(ar, SampleHeader()); });
  // Fatal on purpose: the fixed offsets used below need both buffers to have the expected length.
  ASSERT_EQ(written.size(), expected.size());
  // The python fixture stores 0x99 after R, G, B; a writer always stores a zero there.
  EXPECT_EQ(expected[13], 0x11);
  // The colour takes bytes 13 to 16. From 0x80112233 the writer stores 0x11, 0x22, 0x33 and then
  // 0, so the alpha 0x80 never reaches the file.
  EXPECT_EQ(expected[16], 0x99);
  EXPECT_EQ(written[16], 0);
  // Levels out the one permitted difference, so the comparison below covers every other byte; -1
  // means that none differs.
  expected[16] = 0;
  EXPECT_EQ(wb::test::FirstDifference(written, expected), -1);
}

// Reads bytes that the C++ writer did not produce, so a mistake made alike in writer and reader
// cannot cancel itself out.
TEST(PluginHeader, ReadsEveryFieldOfThePythonRecord) {
  wb::test::ArchiveOver in(ReadFixture("header.bin"));
  CPluginHeader h;
  ReadPluginHeader(in.ar, h);
  EXPECT_EQ(h.m_version, 175);
  EXPECT_TRUE(h.m_vst3);
  EXPECT_TRUE(h.m_x64);
  EXPECT_FALSE(h.m_reserved);
  EXPECT_EQ(h.m_componentCount, 3);
  EXPECT_EQ(h.m_panelColour, 0xFF112233u);  // opaque, R G B from the stored bytes, pad ignored
  EXPECT_FLOAT_EQ(h.m_zoom, 2.5f);
  EXPECT_EQ(h.m_codeBufferSize, 123456);
  EXPECT_EQ(h.m_scriptTimeout, 4000);
  EXPECT_FALSE(h.m_waveTableFiles);
  EXPECT_TRUE(h.m_hostMayResize);
  EXPECT_FLOAT_EQ(h.m_editorWidth, 640);
  EXPECT_FLOAT_EQ(h.m_editorHeight, 480);
  EXPECT_EQ(h.m_spareText, "");
  EXPECT_EQ(h.m_category, 25);
  EXPECT_EQ(h.m_pluginName, "Test Synth");
  EXPECT_EQ(h.m_vendor, "Halver");
  EXPECT_EQ(h.m_email, "a@b.c");
  EXPECT_EQ(h.m_url, "http://x");
  EXPECT_EQ(h.m_versionNumber, 7u);
  // The last of the sixteen bytes has its own value, so a class id read too short is noticed.
  EXPECT_EQ(h.m_classId[15], 15);
  EXPECT_EQ(h.m_programCount, 4);
  EXPECT_EQ(h.m_parameterCount, 9);
}

TEST(PluginHeader, WrongMagicThrows42BeforeAnyFieldAndShortRecordsEndOfFile) {
  std::vector<BYTE> bytes = ReadFixture("header.bin");
  // Spoils only the first magic byte; the rest of the record stays valid, so the magic alone
  // causes the refusal.
  bytes[0] = 'X';
  wb::test::ArchiveOver wrong(bytes);
  CPluginHeader h;
  // Caught by hand because the value of the thrown int matters, not just its type.
  try {
    ReadPluginHeader(wrong.ar, h);
    FAIL() << "no throw";
  } catch (int code) {
    EXPECT_EQ(code, 42);
  }
  EXPECT_EQ(h.m_version, 0);  // nothing read
  EXPECT_EQ(wrong.NextWord(), 175);  // only the four magic bytes were consumed

  // The cuts fall inside the magic (2), among the fields (20) and just before the last byte, so
  // even a record short by one byte must throw.
  for (size_t cut : {size_t{2}, size_t{20}, ReadFixture("header.bin").size() - 1}) {
    std::vector<BYTE> shortBytes = ReadFixture("header.bin");
    shortBytes.resize(cut);
    wb::test::ArchiveOver in(shortBytes);
    CPluginHeader s;
    // A record too short for the four magic bytes fails as an int, like a wrong magic; once the
    // magic has been read, running out of bytes is an archive exception.
    if (cut < 4) {
      EXPECT_THROW(ReadPluginHeader(in.ar, s), int) << cut;
    } else {
      EXPECT_THROW(ReadPluginHeader(in.ar, s), CArchiveException) << cut;
    }
  }
}

// --- the compressed container ---

TEST(CompressedSchematic, ReadsTheFirstEntryOfAMultiEntryZipWhateverItsName) {
  CFile file;
  ASSERT_TRUE(file.Open((kProductFormatFixtures + "multi_entry.zip").c_str(), CFile::modeRead));
  // The flag true opens the container for reading; the writing tests below pass false.
  CCompressedSchematicArchive zip(&file, true, 5);
  char text[12] = {};
  zip.GetArchive().ReadExact(text, 12);
  EXPECT_EQ(std::string(text, 12), "FIRST ENTRY ");
  zip.Close();
  EXPECT_EQ(file.GetPosition(), file.GetLength());  // the caller's file stays open, at its end

  // This constructor takes a path and opens the file itself, instead of borrowing one from the
  // caller.
  CCompressedSchematicArchive byName(CString((kProductFormatFixtures + "multi_entry.zip").c_str()), true, 5);
  byName.GetArchive().ReadExact(text, 5);
  EXPECT_EQ(std::string(text, 5), "FIRST");
}

TEST(CompressedSchematic, RefusesWhatIsNoContainerWithAClearError) {
  // A container whose entry claims far more than it holds is refused after reading what it holds.
  for (const char* name : {"empty.zip", "header.bin", "no_archive.bin", "claims_a_gigabyte.zip"}) {
    CFile file;
    ASSERT_TRUE(file.Open((kProductFormatFixtures + name).c_str(), CFile::modeRead));
    // The constructor itself must throw, before any archive is handed out. It is caught by hand so
    // that the message can be checked too.
    try {
      CCompressedSchematicArchive zip(&file, true, 5);
      FAIL() << name;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("Compressed schematic"), std::string::npos) << e.what();
    }
  }
  // For reading, a missing file is reported on construction; for writing, a bad path is reported
  // only by Close.
  EXPECT_THROW(CCompressedSchematicArchive(CString("/nonexistent/x.zip"), true, 5), std::runtime_error);
}

TEST(CompressedSchematic, StoresOneEntryThatPythonsZipfileReads) {
  TempFolder folder;
  // A long run of one byte gives the compression something to do, and python must still get all
  // 100000 bytes back.
  const std::string payload(100000, 'w');
  {
    CCompressedSchematicArchive zip(CString((folder / "out.wbsc").c_str()), false, 5);
    zip.GetArchive().Write(payload.data(), static_cast<UINT>(payload.size()));
    zip.Close();
  }
  // Expects exactly one entry, with the fixed name schematic.vqzm and method 8, which is deflate
  // in the ZIP format.
  const auto r = RunShell(
      "python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); i=z.infolist(); "
      "print(len(i), i[0].filename, i[0].compress_type, len(z.read(i[0])), z.read(i[0])==b'w'*100000)\" '" +
      folder / "out.wbsc" + "'");
  EXPECT_EQ(r.out, "1 schematic.vqzm 8 100000 True\n");

  // Over a file object: the container is written at the file's position on Close.
  CMemFile target(4096);
  // Moves the file position to 4, so the container has to start behind these bytes and not at the
  // start of the file.
  target.Write("HEAD", 4);
  {
    CCompressedSchematicArchive zip(&target, false, 5);
    zip.GetArchive() << 12345;
    zip.Close();
  }
  EXPECT_EQ(std::memcmp(target.GetData() + 4, "PK", 2), 0);
  // Writing moved the position on, so it is set back to the container's first byte before reading.
  target.Seek(4, CFile::begin);
  CCompressedSchematicArchive back(&target, true, 5);
  int value = 0;
  back.GetArchive() >> value;
  EXPECT_EQ(value, 12345);
}

TEST(CompressedSchematic, AContainerThatCannotBeWrittenIsAnErrorNotASuccess) {
  // Neither the constructor nor the store below reports the missing folder, so a caller that skips
  // Close would not learn of the failure.
  CCompressedSchematicArchive zip(CString("/nonexistent-folder/out.wbsc"), false, 5);
  zip.GetArchive() << 1;
  EXPECT_THROW(zip.Close(), std::runtime_error);
}

// --- the appended archive ---

TEST(AppendedArchive, ReadsThePythonWritersArchive) {
  TempFolder temp;
  CAppendedArchiveContents results;
  CString reason;
  ASSERT_TRUE(ReadAppendedArchive(results, CString((kProductFormatFixtures + "product.bin").c_str()), temp.Path().c_str(), &reason))
      << reason.str();

  // Memory entries come in reverse file order, so the first schematic of the file is last.
  ASSERT_EQ(results.m_memoryEntries.size(), 4u);
  std::vector<std::string> names, contents;
  for (const auto& e : results.m_memoryEntries) {
    names.push_back(e.m_name.str());
    contents.emplace_back(e.m_data.begin(), e.m_data.end());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"cut", "other", "mod.wbsc", "mod.wbsc"}));  // cut at the zero byte
  EXPECT_EQ(contents, (std::vector<std::string>{"MODULE", "dropped", "second schematic", "first schematic"}));
  // Index 0 is the last memory entry of the file. Type 1 is kept in memory just like type 0,
  // whereas type 3 in the writer test goes to disk.
  EXPECT_EQ(results.m_memoryEntries[0].m_type, 1);
  EXPECT_TRUE(results.m_libraryEntries.empty());

  // File entries land below the temporary folder; "\" separates a sub-path.
  EXPECT_EQ(ReadFileText(temp / "RubyInc/json/add.rb"), "puts 1\n");
  EXPECT_EQ(ReadFileText(temp / "cert.pem"), "CERT");
}

TEST(AppendedArchive, DamagedDirectoriesFailCleanlyWithNothingExtracted) {
  struct Case {
    const char* fixture;
    const char* reason;
  };
  // The cases cover entry ranges and lengths, the entry count, names that would leave the folder,
  // and files without an archive. Each reason is only a part of the expected message.
  const Case cases[] = {
      {"damaged_offset.bin", "outside the file's data"},
      {"damaged_size.bin", "outside the file's data"},
      {"damaged_name_length.bin", "name length"},
      {"damaged_count.bin", "count"},
      {"damaged_negative_count.bin", "negative"},
      {"damaged_dotdot.bin", "outside the temporary folder"},
      {"damaged_inner_dotdot.bin", "outside the temporary folder"},
      {"damaged_absolute.bin", "outside the temporary folder"},
      {"damaged_drive.bin", "outside the temporary folder"},
      {"damaged_empty_name.bin", "outside the temporary folder"},
      {"trailer_zero.bin", "no archive"},
      {"no_archive.bin", "no archive"},
      {"header.bin", "no archive"},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so that the emptiness check below speaks for that case alone.
    TempFolder temp;
    CAppendedArchiveContents results;
    CString reason;
    EXPECT_FALSE(ReadAppendedArchive(results, CString((kProductFormatFixtures + c.fixture).c_str()), temp.Path().c_str(), &reason))
        << c.fixture;
    EXPECT_NE(reason.str().find(c.reason), std::string::npos) << c.fixture << ": " << reason.str();
    EXPECT_TRUE(results.m_memoryEntries.empty()) << c.fixture;
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path())) << c.fixture;
  }
  // The reason argument may be left out, and a file that cannot be opened gives false rather than
  // an exception.
  CAppendedArchiveContents results;
  EXPECT_FALSE(ReadAppendedArchive(results, "/nonexistent/file", "/tmp"));
}

TEST(AppendedArchive, ALinkPlantedInTheTemporaryFolderIsNeverFollowed) {
  TempFolder temp, outside;
  // A link in place of a directory: RubyInc/json/add.rb would land in the outside folder if it
  // were followed.
  ASSERT_EQ(symlink(outside.Path().c_str(), (temp / "RubyInc").c_str()), 0);
  // A link to a file that does not exist yet: opening it for writing would create cert.pem
  // outside.
  ASSERT_EQ(symlink((outside / "cert.pem").c_str(), (temp / "cert.pem").c_str()), 0);
  CAppendedArchiveContents results;
  // An entry that cannot be extracted because of a link does not make the whole read fail.
  EXPECT_TRUE(ReadAppendedArchive(results, CString((kProductFormatFixtures + "product.bin").c_str()), temp.Path().c_str()));
  EXPECT_TRUE(std::filesystem::is_empty(outside.Path()));  // neither write went through a link
  EXPECT_EQ(results.m_memoryEntries.size(), 4u);           // the rest of the archive was read
}

TEST(AppendedArchive, WriterOutputIsReadByPythonAndByTheReader) {
  TempFolder temp;
  const std::string base = temp.Write("base.so", "BASE IMAGE BYTES");
  const std::string ruby = temp.Write("lib/x.rb", "puts 2\n");
  CMemFile schematic(1024);
  // Leaves the position at the end of the data, yet the entry must hold all 12 bytes, so the
  // writer may not start from the current position.
  schematic.Write("stream bytes", 12);
  const std::string target = temp / "product.so";
  {
    CArchiveWriter writer(base.c_str(), temp.Path().c_str());
    ASSERT_TRUE(writer.AddData("mod.wbsc", 0, 1, &schematic));
    // The stored name is independent of the source path: lib/x.rb on disk becomes RubyInc\x.rb in
    // the archive.
    ASSERT_TRUE(writer.AddFile("RubyInc\\x.rb", 3, 0, ruby.c_str()));
    // A file that cannot be read is refused at once and leaves no entry behind; Finish still
    // succeeds with the other two.
    EXPECT_FALSE(writer.AddFile("missing", 3, 0, (temp / "missing").c_str()));
    EXPECT_EQ(writer.Finish(target.c_str()), CArchiveWriter::kDone);
  }
  EXPECT_EQ(ReadFileText(target).substr(0, 16), "BASE IMAGE BYTES");  // the source, unchanged, first
  // Offsets count from the start of the product: the base has 16 bytes, so the first entry lies at
  // 16 and, being 12 long, puts the second at 28. The doubled backslash in the result comes from
  // python's repr.
  EXPECT_EQ(PythonCheck(target, "[(e['name'], e['type'], e['flag'], e['offset'], e['size']) for e in p['entries']], "
                                "p['schematic_text'], p['entries'][1]['text']"),
            "([('mod.wbsc', 0, 1, 16, 12), ('RubyInc\\\\x.rb', 3, 0, 28, 7)], 'stream bytes', 'puts 2\\n')");
  // The work file is gone.
  for (const auto& entry : std::filesystem::directory_iterator(temp.Path()))
    EXPECT_EQ(entry.path().filename().string().find("tempdll"), std::string::npos);

  TempFolder extract;
  CAppendedArchiveContents results;
  // Type 0 comes back in memory, while type 3 is written below the extract folder, with the
  // backslash turned into a sub-folder.
  ASSERT_TRUE(ReadAppendedArchive(results, target.c_str(), extract.Path().c_str()));
  ASSERT_EQ(results.m_memoryEntries.size(), 1u);
  EXPECT_EQ(std::string(results.m_memoryEntries[0].m_data.begin(), results.m_memoryEntries[0].m_data.end()),
            "stream bytes");
  EXPECT_EQ(ReadFileText(extract / "RubyInc/x.rb"), "puts 2\n");
}

TEST(AppendedArchive, WriterResultCodes) {
  TempFolder temp;
  const std::string base = temp.Write("base.so", "BASE");
  CMemFile data(64);
  data.Write("x", 1);
  {
    CArchiveWriter writer(base.c_str(), temp.Path().c_str());
    // With no entries added, Finish stops before it creates the target.
    EXPECT_EQ(writer.Finish((temp / "untouched").c_str()), CArchiveWriter::kNothingToWrite);
    EXPECT_FALSE(std::filesystem::exists(temp / "untouched"));
    EXPECT_FALSE(writer.AddData("x", 0, 1, nullptr));
  }
  {
    CArchiveWriter writer(base.c_str(), temp.Path().c_str());
    writer.AddData("mod.wbsc", 0, 1, &data);
    // The target's missing parent folders are not created; the copy fails instead.
    EXPECT_EQ(writer.Finish((temp / "no/such/folder/out.so").c_str()), CArchiveWriter::kCopyFailed);
  }
  {
    // A missing base file is not reported on construction but by Finish, with the same code as a
    // target that cannot be written.
    CArchiveWriter writer((temp / "missing-template").c_str(), temp.Path().c_str());
    writer.AddData("mod.wbsc", 0, 1, &data);
    EXPECT_EQ(writer.Finish((temp / "out.so").c_str()), CArchiveWriter::kCopyFailed);
  }
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.Path())) ++files;
  EXPECT_EQ(files, 1u);  // only base.so: no work file is left behind
}

TEST(AppendedArchive, ScramblingRoundTrips) {
  std::vector<BYTE> bytes(1024);
  // The cast keeps the product modulo 256, so i = 37 gives 259 - 256 = 3. As 7 is odd, each block
  // of 256 holds every byte value once.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i * 7);
  std::vector<BYTE> copy = bytes;
  ScrambleArchiveBytes(copy.data(), copy.size());
  // Without this check, a pair of functions that change nothing would pass the round trip.
  EXPECT_NE(copy, bytes);
  UnscrambleArchiveBytes(copy.data(), copy.size());
  EXPECT_EQ(copy, bytes);
}

TEST(AppendedArchive, EntryNamesThatStayBelowTheFolder) {
  // Both slashes separate parts. Doubled and trailing separators are tolerated, while an empty
  // name, a leading separator, a drive prefix and the parts "." and ".." are refused.
  const std::pair<const char*, bool> cases[] = {
      {"cert.pem", true},    {"RubyInc\\json\\add.rb", true}, {"a//b", true},    {"a/./b", false},
      {"..", false},         {"a\\..\\..\\b", false},          {"/etc/passwd", false}, {"\\x", false},
      {"C:\\x", false},      {"", false},                      {"a/", true},
  };
  for (const auto& [name, ok] : cases) {
    std::vector<CString> parts;
    EXPECT_EQ(SplitArchiveEntryName(name, parts), ok) << name;
  }
}

}  // namespace
