// The SDK module libraries of the process: users' own component kinds written as native shared
// objects (NAME.wb64, NAME.wb32 in a 32-bit build) with one entry, WbSdkMain (WbSdk.h). Each
// loaded library is one CSdkModule, whose kind the SDK component (CInstSdk) hosts.
//
// Where a library comes from, by its module name (a plain file name: no folder part, no "..",
// never absolute, so a schematic cannot make the host run native code from anywhere):
//   1. the embedded modules: library images that an exported product carries in its archive
//      (handed over at the product's start-up), keyed by NAME.wb64, case-sensitive;
//   2. in the editor (run mode 0) the user's and the installed module folders;
//   3. the base folder: the product's temporary folder, or what `wirebench --modules` names.
// A library is loaded at most once per module name and process and stays loaded until
// UnloadAll (the library's exit) or the process ends: opcodes 0, 2 and 3 reach each library
// once, opcode 1 once before it is freed and only when opcode 0 answered true.
//
// The registry's lists are guarded by one lock: loads happen on the threads that load schematics.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "components/devices/sdk/WbSdk.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

class CPrimitiveSymbol;
struct MemoryDll;

// Where a library file lies: kind 0 none, 1 a path in the name, 2 the user's module folder, 3 the
// installed module folder (the name then relative to that folder).
struct CSdkLibraryLocation {
  int m_kind = 0;
  CString m_file;
  // The full path: empty for kind 0; for kinds 2 and 3 the folder the registry was told of.
  CString GetPath() const;
};

// One library file or image.
class CModuleDll {
 public:
  // A file at the location, or an image in memory (not owned; it outlives the library).
  explicit CModuleDll(const CSdkLibraryLocation& location) : m_location(location) {}
  CModuleDll(const BYTE* image, size_t size) : m_image(image), m_imageSize(size) {}
  ~CModuleDll() { Unload(); }
  CModuleDll(const CModuleDll&) = delete;
  CModuleDll& operator=(const CModuleDll&) = delete;

  bool Load();
  void* GetProcAddress(const char* name) const;
  void Unload();
  const CSdkLibraryLocation& GetLocation() const { return m_location; }
  bool IsFromMemory() const { return m_image != nullptr; }

 private:
  CSdkLibraryLocation m_location;
  const BYTE* m_image = nullptr;
  size_t m_imageSize = 0;
  void* m_handle = nullptr;           // dlopen's
  MemoryDll* m_memoryHandle = nullptr;  // the in-memory loader's
};

class CSdkModule {
 public:
  // Pins a module may declare on each side: a larger count is refused as damaged.
  static constexpr uint32_t kMaxPins = 256;

  CSdkModule(const CString& name, std::unique_ptr<CModuleDll> library);
  // Opcode 1 when the library answered opcode 0, then the library is freed.
  ~CSdkModule();
  CSdkModule(const CSdkModule&) = delete;
  CSdkModule& operator=(const CSdkModule&) = delete;

  // Loads the library, probes it (opcodes 0, 2, 3) and builds the module's symbol; false when
  // any step fails (no message: the component shows the module as missing).
  bool Load();

  // Calls the entry; false without one.
  bool Call(int opcode, void* argument) const { return m_entry && m_entry(opcode, argument); }

  const CString& GetName() const { return m_name; }
  const WbSdkModuleInfo& GetInfo() const { return m_info; }
  const CPrimitiveSymbol* GetSymbol() const { return m_symbol.get(); }
  const CModuleDll* GetLibrary() const { return m_library.get(); }
  bool IsTriggerOnLink(int input) const {
    return input >= 0 && static_cast<size_t>(input) < m_triggerOnLink.size() && m_triggerOnLink[input];
  }
  uint32_t GetStreamInputCount() const { return m_streamInputs; }
  uint32_t GetStreamOutputCount() const { return m_streamOutputs; }

 private:
  CString m_name;
  std::unique_ptr<CModuleDll> m_library;
  WbSdkMainFunction m_entry = nullptr;
  WbSdkModuleInfo m_info{};
  std::unique_ptr<CPrimitiveSymbol> m_symbol;
  std::vector<bool> m_triggerOnLink;
  uint32_t m_streamInputs = 0;
  uint32_t m_streamOutputs = 0;
  bool m_probed = false;
};

class CSdkModuleRegistry {
 public:
  static CSdkModuleRegistry& GetInstance();
  ~CSdkModuleRegistry();

  // The library extension of this build, ".wb64" or ".wb32".
  static const char* Extension();
  // A module name that names no folder: not empty, no "/" or "\", not "." or "..", at most
  // 255 bytes.
  static bool IsPlainModuleName(const CString& name);

  // Keeps an embedded library under its archive name (module name + extension); false for a
  // name that is empty, not plain, or already kept, and for an image too small to be a library.
  bool AddEmbeddedModule(const CString& name, std::vector<BYTE> bytes);
  // The module of that name: loaded already, an embedded one, or a library file found by
  // FindModuleFile; null when there is none or it does not load.
  CSdkModule* LoadByName(const CString& name);
  // The module of a library file (its name: the file name without folder and extension).
  CSdkModule* FindOrLoad(const CSdkLibraryLocation& location);
  CSdkModule* FindLoaded(const CString& name);
  CSdkLibraryLocation FindModuleFile(const CString& name);
  // Frees every module (opcode 1, then the library).
  void UnloadAll();

  void SetBaseFolder(const CString& folder);
  CString GetBaseFolder();
  // The folders of location kinds 2 and 3 (the editor's module folders); null for none.
  static void SetModuleFolders(std::function<CString(int kind)> folders);
  static CString GetModuleFolder(int kind);

 private:
  CSdkModuleRegistry() = default;
  CSdkModule* Append(std::unique_ptr<CSdkModule> module);

  std::recursive_mutex m_mutex;
  std::vector<std::unique_ptr<CSdkModule>> m_modules;
  CString m_baseFolder;
  std::map<CString, std::vector<BYTE>> m_embedded;
};

namespace wb {
// Sets the registry's base folder for one scope and restores the former one.
class ScopedSdkBaseFolder {
 public:
  explicit ScopedSdkBaseFolder(const CString& folder);
  ~ScopedSdkBaseFolder();
  ScopedSdkBaseFolder(const ScopedSdkBaseFolder&) = delete;
  ScopedSdkBaseFolder& operator=(const ScopedSdkBaseFolder&) = delete;

 private:
  CString m_previous;
};
}  // namespace wb
