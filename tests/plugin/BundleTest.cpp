// `wirebench bundle` and `wirebench product list` end to end: the product is still a library
// that dlopen loads and readelf lists, python's reader finds the container and the header in its
// archive, and InitDll of that very library reads it back, also twice in one process with its
// Ruby host, while damaged products fail cleanly; no temporary folder outlives ExitDll. Without
// --class-id a product's class id is python's uuid5 of the vendor and plug-in name that python's
// reader finds in its header (our namespace, vendor and name joined by one zero byte).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

#include "components/media/audiofiles/AudioFile.h"
#include "platform/WinTypes.h"
#include "startup/AppendedArchive.h"
#include "startup/ProductFile.h"

#include "tests/support/RunShell.h"
#include "tests/support/ScopedSetting.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ThreadNames.h"
#include "tests/support/TemplateFolder.h"

namespace {

using wb::test::RunShell;
using wb::test::TempFolder;

const std::string kTool = std::string(WB_BINARY_DIR) + "/bin/wirebench";
const std::string kModule = std::string(WB_TEST_DATA_DIR) + "/../tools/fixtures/small_module.bin";
const std::string kPython = "python3 " + std::string(WB_TEST_DATA_DIR) + "/product_tool.py";
const char* const kPluginTemplate = WB_BINARY_DIR "/" WB_OWN_TEMPLATE_FOLDER "/wbplugin.so";

// One product for the whole suite: the bundle command run once into a folder of its own.
class Bundle : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_out = new TempFolder;
    const auto r = RunShell(kTool + " bundle " + kModule + " " + s_out->Path() +
                            " --name 'Demo Synth' --vendor Halver --category 25 --class-id 00112233445566778899AABBCCDDEEFF");
    s_product = *s_out / "Demo Synth.vst3/Contents/" WB_BUNDLE_ARCH "/Demo Synth.so";
    s_bundleOutput = r.out;
    s_bundleStatus = r.status;
  }
  static void TearDownTestSuite() {
    delete s_out;
    s_out = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(s_bundleStatus, 0) << s_bundleOutput;
    ASSERT_EQ(s_bundleOutput, s_product + "\n");
  }

  static TempFolder* s_out;
  static std::string s_product, s_bundleOutput;
  static int s_bundleStatus;
};
TempFolder* Bundle::s_out = nullptr;
std::string Bundle::s_product, Bundle::s_bundleOutput;
int Bundle::s_bundleStatus = -1;

template <typename Fn>
Fn Symbol(void* library, const char* name) {
  return reinterpret_cast<Fn>(dlsym(library, name));
}

// Loads a copy of a product, runs InitDll (and ExitDll after a success) `rounds` times and
// answers what InitDll answered each time.
std::vector<bool> InitAndExit(const std::string& product, int rounds) {
  std::vector<bool> results;
  void* library = dlopen(product.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(library, nullptr) << dlerror();
  if (!library) return results;
  auto init = Symbol<bool (*)()>(library, "InitDll");
  auto exit = Symbol<bool (*)()>(library, "ExitDll");
  for (int i = 0; i < rounds; ++i) {
    results.push_back(init());
    EXPECT_TRUE(exit());
  }
  dlclose(library);
  return results;
}

TEST_F(Bundle, TheProductIsALibraryWithTheSchematicAppended) {
  const std::string& product = s_product;
  // Still an ELF library that binutils reads, exports intact.
  const auto elf = RunShell("readelf --dyn-syms -W '" + product + "'");
  ASSERT_EQ(elf.status, 0) << elf.out;
  for (const char* name : {"InitDll", "ExitDll", "GetPluginFactory", "ModuleEntry", "ModuleExit"})
    EXPECT_NE(elf.out.find(name), std::string::npos) << name;
  // Never unloaded (the Ruby thread outlives ExitDll).
  const auto dynamic = RunShell("readelf -d -W '" + product + "'");
  EXPECT_NE(dynamic.out.find("NODELETE"), std::string::npos) << dynamic.out;

  // Python's own reader: one entry "mod.wbsc" (type 0, kept in memory) holding the container.
  const auto py = RunShell(kPython + " check '" + product + "' \"" +
                           "[(e['name'], e['type'], e['flag']) for e in p['entries']], p['zip_names'], "
                           "p['header']['plugin_name'], p['header']['vendor'], p['header']['category'], "
                           "p['header']['class_id'], p['header']['version'], p['header']['vst3'], "
                           "p['font_count'], p['bitmap_count'], p['root_type_id']\"");
  EXPECT_EQ(py.out,
            "([('mod.wbsc', 0, 1)], ['schematic.vqzm'], 'Demo Synth', 'Halver', 25, "
            "'00112233445566778899aabbccddeeff', 175, 1, 0, 0, 1)\n");
}

TEST_F(Bundle, InitDllOfTheProductReadsItBackTwiceAndLeavesNoTemporaryFolder) {
  TempFolder out, tmpdir;
  const std::string& product = s_product;
  wb::test::ScopedEnv env("TMPDIR", tmpdir.Path().c_str());
  EXPECT_EQ(InitAndExit(product, 2), (std::vector<bool>{true, true}));
  EXPECT_TRUE(std::filesystem::is_empty(tmpdir.Path()));
  // The library stays in the process after dlclose: its Ruby thread waits there, one for the
  // process however often the library started (another library's, when one held the
  // interpreter first, which only happens when every test runs in one process).
  void* stillLoaded = dlopen(product.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(stillLoaded, nullptr);
  if (stillLoaded) dlclose(stillLoaded);
  EXPECT_EQ(wb::test::ThreadsNamed("wb-ruby"), 1);

  // ModuleEntry and ModuleExit balance around one start-up.
  void* library = dlopen(product.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto moduleEntry = Symbol<bool (*)(void*)>(library, "ModuleEntry");
  auto moduleExit = Symbol<bool (*)()>(library, "ModuleExit");
  EXPECT_TRUE(moduleEntry(library));
  EXPECT_TRUE(moduleEntry(library));  // hosts may enter twice
  EXPECT_FALSE(std::filesystem::is_empty(tmpdir.Path()));
  EXPECT_TRUE(moduleExit());
  EXPECT_TRUE(moduleExit());
  EXPECT_FALSE(moduleExit());  // one exit too many is refused
  dlclose(library);
  EXPECT_TRUE(std::filesystem::is_empty(tmpdir.Path()));
}

TEST_F(Bundle, DamagedProductsFailToStartCleanly) {
  TempFolder out, tmpdir;
  const std::string& product = s_product;
  const std::string bytes = wb::test::ReadFileText(product);
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string offsetPastEnd = bytes;
  offsetPastEnd[offsetPastEnd.size() - 29] = '\x7F';  // high byte of the entry's offset
  std::string noTrailer = bytes.substr(0, bytes.size() - 1);
  // The container's end-of-directory record ("PK\5\6", the entry's last 22 bytes, stored
  // scrambled) damaged: the stream still starts with "PK", but it is no ZIP any more.
  auto u32At = [&bytes](size_t at) {
    size_t value = 0;
    for (size_t k = 0; k < 4; ++k) value |= static_cast<size_t>(static_cast<BYTE>(bytes[at + k])) << (8 * k);
    return value;
  };
  const size_t offset = u32At(bytes.size() - 32), size = u32At(bytes.size() - 28);  // the directory record
  std::string scrambledStream = bytes;
  scrambledStream[offset + size - 22 + 2] ^= 0x10;
  const Case cases[] = {{"offset", offsetPastEnd}, {"trailer", noTrailer}, {"stream", scrambledStream}};
  wb::test::ScopedEnv env("TMPDIR", tmpdir.Path().c_str());
  for (const Case& c : cases) {
    const std::string path = out.Write(std::string("damaged-") + c.name + ".so", c.bytes);
    EXPECT_EQ(InitAndExit(path, 1), std::vector<bool>{false}) << c.name;
    EXPECT_TRUE(std::filesystem::is_empty(tmpdir.Path())) << c.name;
  }
  // The plug-in template carries no schematic: it refuses to start, and a host would see it.
  void* library = dlopen(kPluginTemplate, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  EXPECT_FALSE(Symbol<bool (*)(void*)>(library, "ModuleEntry")(library));
  EXPECT_FALSE(Symbol<bool (*)()>(library, "ModuleExit")());
  dlclose(library);
  EXPECT_TRUE(std::filesystem::is_empty(tmpdir.Path()));
}

TEST_F(Bundle, ProductListShowsTheDirectoryAndTheHeader) {
  const std::string& product = s_product;
  const auto r = RunShell(kTool + " product list '" + product + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  for (const char* line : {"archive: 1 entries", "\"mod.wbsc\"", "schematic: compressed (ZIP container)",
                           "plug-in name       \"Demo Synth\"", "category           25",
                           "class id           33221100-5544-7766-8899-AABBCCDDEEFF (host bytes 00112233445566778899AABBCCDDEEFF)", "version            175"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;

  const auto plain = RunShell(kTool + " product list '" + kPluginTemplate + "'");
  EXPECT_EQ(plain.status, 1);
  EXPECT_NE(plain.out.find("no archive"), std::string::npos) << plain.out;
  const auto usage = RunShell(kTool + " bundle " + kModule);
  EXPECT_EQ(usage.status, 2);
  const auto badId = RunShell(kTool + " bundle " + kModule + " " + s_out->Path() + " --class-id 12");
  EXPECT_EQ(badId.status, 1);
}

// The class id of a product and the one python derives from its vendor and name. The header's
// texts are the bytes that the command line gave (cp1252 to the reader); the names of the cases
// below are UTF-8.
const char* const kOracle =
    "p['header']['class_id'] + ' ' + __import__('uuid').uuid5(__import__('uuid').UUID("
    "'73ba6aaf-e200-461b-a879-0491e81e8c7b'), p['header']['vendor'].encode('cp1252').decode('utf-8') + chr(0) + "
    "p['header']['plugin_name'].encode('cp1252').decode('utf-8')).hex";

struct Ids {
  std::string stored;   // the product's class id, lower-case hexadecimal
  std::string derived;  // python's uuid5 of the product's vendor and name
};

Ids ReadIds(const std::string& product) {
  const auto py = RunShell(kPython + " check '" + product + "' \"" + kOracle + "\"");
  EXPECT_EQ(py.status, 0) << py.out;
  // repr of the text: 'STORED DERIVED'
  const size_t blank = py.out.find(' ');
  if (py.out.size() < 4 || blank == std::string::npos) return {};
  return {py.out.substr(1, blank - 1), py.out.substr(blank + 1, py.out.find('\'', blank) - blank - 1)};
}

// Bundles the module with the options into a folder of its own and reads the class ids back.
Ids BundleAndRead(const std::string& options) {
  TempFolder out;
  const auto bundle = RunShell(kTool + " bundle " + kModule + " " + out.Path() + " " + options);
  EXPECT_EQ(bundle.status, 0) << options << "\n" << bundle.out;
  if (bundle.status != 0 || bundle.out.empty()) return {};
  return ReadIds(bundle.out.substr(0, bundle.out.size() - 1));
}

TEST(BundleClassId, WithoutAClassIdTheVendorAndNameMakeAStableOne) {
  const std::vector<std::string> options = {
      "--name 'Demo Synth' --vendor Halver",
      "--name 'Demo Synth 2' --vendor Halver",
      "--name 'Demo Synth' --vendor Halvers",
      "--name BC --vendor A",
      "--name C --vendor AB",  // the same bytes run together as the case before
      "--name 'Grüße' --vendor 'Über'",
      "",  // the name and vendor of the settings' export options
  };
  std::vector<std::string> ids;
  for (const std::string& o : options) {
    const Ids id = BundleAndRead(o);
    EXPECT_EQ(id.stored.size(), 32u) << o;
    EXPECT_EQ(id.stored, id.derived) << o;
    EXPECT_NE(id.stored, std::string(32, '0')) << o;
    for (const std::string& earlier : ids) EXPECT_NE(id.stored, earlier) << o;
    ids.push_back(id.stored);
  }
  // Another run with the same names gives the same id.
  EXPECT_EQ(BundleAndRead(options[0]).stored, ids[0]);
}

TEST_F(Bundle, AGivenClassIdWinsOverTheNames) {
  const Ids id = ReadIds(s_product);
  EXPECT_EQ(id.stored, "00112233445566778899aabbccddeeff");
  EXPECT_EQ(id.derived.size(), 32u);
  EXPECT_NE(id.derived, id.stored);
}

// A product that carries a sound as a "WAVE" resource of its own: the entry python's reader
// finds, and after the start-up's reading of the archive a wave reader opens the resource's name
// as the samples python's wave module wrote. A resource file that cannot be read, or an option
// without a type, name or file, writes no product.
TEST(BundleResources, AProductCarriesASoundAWaveReaderOpensByName) {
  TempFolder out;
  const std::string wav = out.Path() + "/tone.wav";
  const auto written = RunShell(
      "/usr/bin/python3 -c \"import wave, struct, sys\n"
      "w = wave.open(sys.argv[1], 'wb'); w.setnchannels(1); w.setsampwidth(2); w.setframerate(22050)\n"
      "w.writeframes(struct.pack('<4h', 0, 16384, -32768, 32767)); w.close()\" " + wav);
  ASSERT_EQ(written.status, 0) << written.out;
  const auto bundle = RunShell(kTool + " bundle " + kModule + " " + out.Path() + "/vst3 --name Sounds --resource 'WAVE:Tone One=" + wav + "'");
  ASSERT_EQ(bundle.status, 0) << bundle.out;
  const std::string product = bundle.out.substr(0, bundle.out.size() - 1);
  const auto py = RunShell(kPython + " check '" + product + "' \"[(e['name'], e['type'], e['flag']) for e in p['entries']]\"");
  EXPECT_EQ(py.out, "[('mod.wbsc', 0, 1), ('WAVE\\\\Tone One', 7, 1)]\n");

  CAppendedArchiveContents contents;
  CString error;
  ASSERT_TRUE(ReadAppendedArchive(contents, product.c_str(), out.Path().c_str(), &error)) << error.GetString();
  wb::ProductPayload payload;
  wb::TakeProductPayload(contents, payload);
  auto reader = AudioFile::CreateReader("tone one");
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->GetSampleRate(), 22050);
  float values[5] = {};
  ASSERT_EQ(reader->Read(values, 5), 4u);
  EXPECT_EQ(std::vector<float>(values, values + 4), (std::vector<float>{0.0f, 0.5f, -1.0f, 32767.0f / 32768.0f}));

  for (const std::string& bad : {"'WAVE:x=" + out.Path() + "/none.wav'", "'WAVE:=" + wav + "'", "':x=" + wav + "'",
                                std::string("'WAVE:x='"), std::string("WAVE")}) {
    const auto r = RunShell(kTool + " bundle " + kModule + " " + out.Path() + "/bad --name Bad --resource " + bad);
    EXPECT_EQ(r.status, 1) << bad << "\n" << r.out;
    EXPECT_FALSE(std::filesystem::exists(out.Path() + "/bad/Bad.vst3/Contents/" WB_BUNDLE_ARCH "/Bad.so")) << bad;
  }
}

}  // namespace
