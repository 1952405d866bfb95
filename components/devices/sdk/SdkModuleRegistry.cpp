/*
 * Turns a module name or library location into a loaded CSdkModule and keeps it for later
 * requests. LoadByName prefers an embedded image and otherwise passes the file it finds to
 * FindOrLoad; both paths end in Append, which keeps a module only after CSdkModule::Load has
 * mapped the library, questioned its entry and built the symbol. The registry owns the modules and
 * hands out plain pointers, which end with UnloadAll. The embedded images must outlive the modules
 * made from them, because CModuleDll keeps only their address.
 */
#include "components/devices/sdk/SdkModuleRegistry.h"

#include <dlfcn.h>

#include <cstring>
#include <exception>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/PrimitiveSymbol.h"
#include "catalogue/TypeIdNames.h"
#include "platform/CString.h"
#include "platform/Debug.h"
#include "platform/MemoryLibrary.h"
#include "platform/RunMode.h"
#include "platform/gdiplus/Gdiplus.h"
#include "util/Folders.h"

namespace {

// The smallest image that can hold an ELF header: anything shorter is refused before use.
constexpr size_t kMinImageSize = 64;

// Built on the first call, so it is ready even for a caller that runs during static
// initialisation; it holds an empty function until SetModuleFolders fills it.
std::function<CString(int)>& ModuleFolders() {
  static std::function<CString(int)> folders;
  return folders;
}

// Text fields end inside their field, whatever the module wrote.
template <size_t N>
void Terminate(char (&field)[N]) {
  field[N - 1] = '\0';
}

// A pin as the module described it: its texts ended inside their fields, and its connector type,
// counted in `streams` when it is a stream type.
int SdkPinConnectorType(WbSdkPinInfo& pin, uint32_t& streams) {
  Terminate(pin.name);
  Terminate(pin.help);
  const int type = static_cast<int>(pin.connectorType);
  if (IsConnectorTypeInClass(type, ConnectorTypes::ClassStream)) ++streams;
  return type;
}

}  // namespace

// --- locations ---

CString CSdkLibraryLocation::GetPath() const {
  // With kind 2 or 3 and no known folder this falls back to the bare file name, so FindModuleFile
  // tests the folder before it asks for the path.
  if (m_kind == 0) return CString();
  if (m_kind == 1) return m_file;
  const CString folder = CSdkModuleRegistry::GetModuleFolder(m_kind);
  return folder.IsEmpty() ? m_file : AddTrailingSeparator(folder) + m_file;
}

// --- libraries ---

bool CModuleDll::Load() {
  // Either handle means the library is already mapped, so a repeated call maps nothing twice and
  // takes no second dlopen reference that Unload would not return.
  if (m_handle || m_memoryHandle) return true;
  if (m_image) {
    if (m_imageSize < kMinImageSize) return false;
    m_memoryHandle = LoadDllFromMemory(m_image, m_imageSize);
    if (!m_memoryHandle) OutputDebugString(CString("SDK module image: ") + wb::LastMemoryDllError().c_str());
    return m_memoryHandle != nullptr;
  }
  const CString path = m_location.GetPath();
  if (path.IsEmpty()) return false;
  // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a later call.
  // RTLD_LOCAL keeps the library's symbols out of the lookups of others, as each one exports the
  // same WbSdkMain.
  m_handle = dlopen(path.GetString(), RTLD_NOW | RTLD_LOCAL);
  if (!m_handle) {
    // dlerror clears its message when read, so it is read once and kept; it may also be null, and
    // then the path is reported.
    const char* reason = dlerror();
    OutputDebugString(CString("SDK module library: ") + (reason ? reason : path.GetString()));
  }
  return m_handle != nullptr;
}

void* CModuleDll::GetProcAddress(const char* name) const {
  if (m_memoryHandle) return GetProcAddressFromMemoryDll(m_memoryHandle, name);
  if (m_handle) return dlsym(m_handle, name);
  return nullptr;
}

// Clearing both handles makes a second call do nothing, which matters because ~CSdkModule unloads
// explicitly and ~CModuleDll then unloads again.
void CModuleDll::Unload() {
  if (m_memoryHandle) FreeDllFromMemory(m_memoryHandle);
  if (m_handle) dlclose(m_handle);
  m_memoryHandle = nullptr;
  m_handle = nullptr;
}

// --- modules ---

CSdkModule::CSdkModule(const CString& name, std::unique_ptr<CModuleDll> library)
    : m_name(name), m_library(std::move(library)) {}

// The order matters: the unload opcode runs code inside the library, so it must come before the
// library is unmapped.
CSdkModule::~CSdkModule() {
  if (m_probed && m_entry) m_entry(WB_SDK_OP_UNLOAD, nullptr);
  m_symbol.reset();
  if (m_library) m_library->Unload();
}

// Each step depends on the one before, and a failure leaves the object partly built, to be
// destroyed and not used; Append does that.
bool CSdkModule::Load() {
  if (!m_library || !m_library->Load()) return false;
  m_entry = reinterpret_cast<WbSdkMainFunction>(m_library->GetProcAddress("WbSdkMain"));
  if (!m_entry || !m_entry(WB_SDK_OP_INIT, nullptr)) return false;
  // Set before the remaining steps, so that a module failing at its info or pins still gets its
  // unload opcode from the destructor.
  m_probed = true;

  // Fields the module leaves alone then read as empty texts and zero counts.
  std::memset(&m_info, 0, sizeof m_info);
  if (!m_entry(WB_SDK_OP_GET_MODULE_INFO, &m_info)) return false;
  Terminate(m_info.name);
  Terminate(m_info.description);
  Terminate(m_info.caption);
  // Checked before the counts size the vectors below: 256 pins on a side pass, 257 are refused.
  if (m_info.inputCount > kMaxPins || m_info.outputCount > kMaxPins) return false;

  std::vector<WbSdkPinInfo> inputs(m_info.inputCount), outputs(m_info.outputCount);
  WbSdkPinArrays arrays{};
  // data() of an empty vector need not be null, so a side without pins is given as null
  // explicitly.
  arrays.inputs = inputs.empty() ? nullptr : inputs.data();
  arrays.outputs = outputs.empty() ? nullptr : outputs.data();
  if (!m_entry(WB_SDK_OP_GET_PIN_INFO, &arrays)) return false;

  try {
    // Built in a local and moved to m_symbol only when complete, so an exception from a pin leaves
    // no half-made symbol behind.
    auto symbol = std::make_unique<CPrimitiveSymbol>(TypeIds::Sdk);
    symbol->AddFlags(CPrimitiveSymbol::FlagSdkModule);
    symbol->SetupStdPrimitive(m_info.caption, true);
    m_triggerOnLink.assign(inputs.size(), false);
    m_streamInputs = m_streamOutputs = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
      WbSdkPinInfo& pin = inputs[i];
      const int type = SdkPinConnectorType(pin, m_streamInputs);
      m_triggerOnLink[i] = pin.triggerOnLink != 0;
      // Connector numbers start at 1 on each side, while the module's pin indexes start at 0:
      // input 0 becomes number 1.
      symbol->AddStdInput(static_cast<int>(i) + 1, type, pin.name, pin.help, 0);
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
      WbSdkPinInfo& pin = outputs[i];
      symbol->AddStdOutput(static_cast<int>(i) + 1, SdkPinConnectorType(pin, m_streamOutputs), pin.name, pin.help, 0);
    }
    // Layout measures with a Graphics, which needs a surface; the small bitmap serves only for
    // that. Outside the editor the symbol is not laid out.
    if (RunMode() == 0) {
      Gdiplus::Bitmap measure(10, 10, Gdiplus::PixelFormat32bppPARGB);
      Gdiplus::Graphics graphics(&measure);
      LayoutStdPrimitiveSymbol(&graphics, symbol.get());
    }
    m_symbol = std::move(symbol);
  } catch (...) {
    // A pin of a connector type without a symbol (the builder throws its text): not a module.
    OutputDebugString(CString("SDK module ") + m_name + ": a pin has an unknown connector type");
    return false;
  }
  return true;
}

// --- the registry ---

CSdkModuleRegistry& CSdkModuleRegistry::GetInstance() {
  static CSdkModuleRegistry registry;
  return registry;
}

// Runs before the members are destroyed, so the embedded images still exist while the modules made
// from them are freed.
CSdkModuleRegistry::~CSdkModuleRegistry() { UnloadAll(); }

const char* CSdkModuleRegistry::Extension() { return sizeof(void*) == 8 ? ".wb64" : ".wb32"; }

// Only the whole names "." and ".." are refused, so "a..b" passes, while "../a" fails because of
// its slash. The backslash is refused on every platform.
bool CSdkModuleRegistry::IsPlainModuleName(const CString& name) {
  if (name.IsEmpty() || name.GetLength() > 255) return false;
  if (name == "." || name == "..") return false;
  return name.Find('/') < 0 && name.Find('\\') < 0;
}

// The name comes with its extension: "Gain.wb64" is checked as module "Gain" in a 64-bit build but
// kept under the full name, which is the key LoadByName looks up. A repeated name leaves the first
// image in place.
bool CSdkModuleRegistry::AddEmbeddedModule(const CString& name, std::vector<BYTE> bytes) {
  CString moduleName = name;
  const CString extension = SplitOffExtension(moduleName);
  if (extension != Extension() || !IsPlainModuleName(moduleName) || bytes.size() < kMinImageSize) return false;
  std::lock_guard lock(m_mutex);
  return m_embedded.emplace(name, std::move(bytes)).second;
}

// Called with the lock held. The pointer stays valid when the vector grows, since the vector moves
// the owning pointers and not the modules.
CSdkModule* CSdkModuleRegistry::Append(std::unique_ptr<CSdkModule> module) {
  if (!module->Load()) return nullptr;  // the partly built module is freed here
  m_modules.push_back(std::move(module));
  return m_modules.back().get();
}

// An embedded image hides a file of the same name, even when the image fails to load. A failure is
// not remembered, so the next request tries again.
CSdkModule* CSdkModuleRegistry::LoadByName(const CString& name) {
  if (!IsPlainModuleName(name)) return nullptr;
  std::lock_guard lock(m_mutex);
  const auto embedded = m_embedded.find(name + Extension());
  if (embedded == m_embedded.end()) {
    const CSdkLibraryLocation location = FindModuleFile(name);
    return location.m_kind == 0 ? nullptr : FindOrLoad(location);
  }
  if (CSdkModule* loaded = FindLoaded(name)) return loaded;
  const std::vector<BYTE>& bytes = embedded->second;
  if (bytes.empty()) return nullptr;
  return Append(std::make_unique<CSdkModule>(name, std::make_unique<CModuleDll>(bytes.data(), bytes.size())));
}

// The name alone identifies a module: once "Gain" is loaded from one folder, a location of "Gain"
// in another folder returns that same module. The lock is recursive because LoadByName already
// holds it here.
CSdkModule* CSdkModuleRegistry::FindOrLoad(const CSdkLibraryLocation& location) {
  CString name = GetFileNameOfPath(location.m_file);
  SplitOffExtension(name);
  if (!IsPlainModuleName(name)) return nullptr;
  std::lock_guard lock(m_mutex);
  if (CSdkModule* loaded = FindLoaded(name)) return loaded;
  return Append(std::make_unique<CSdkModule>(name, std::make_unique<CModuleDll>(location)));
}

CSdkModule* CSdkModuleRegistry::FindLoaded(const CString& name) {
  std::lock_guard lock(m_mutex);
  for (const auto& module : m_modules)
    if (module->GetLibrary() && module->GetName() == name) return module.get();
  return nullptr;
}

// The first hit wins: the user's folder, then the installed one, both in the editor only, then the
// base folder. The last is returned as kind 1 with its full path, so a later change of base folder
// does not affect the result.
CSdkLibraryLocation CSdkModuleRegistry::FindModuleFile(const CString& name) {
  if (!IsPlainModuleName(name)) return {};
  const CString file = name + Extension();
  if (RunMode() == 0) {
    for (int kind : {2, 3}) {
      const CSdkLibraryLocation location{kind, file};
      if (!GetModuleFolder(kind).IsEmpty() && FileExists(location.GetPath())) return location;
    }
  }
  const CString base = GetBaseFolder();
  if (!base.IsEmpty()) {
    const CString path = AddTrailingSeparator(base) + file;
    if (FileExists(path)) return {1, path};
  }
  return {};
}

// Every pointer handed out earlier dangles after this, so no component may still use its module.
// Popping from the back fixes the order, which vector::clear does not promise.
void CSdkModuleRegistry::UnloadAll() {
  std::lock_guard lock(m_mutex);
  // Freed in reverse load order, each before the next.
  while (!m_modules.empty()) m_modules.pop_back();
}

void CSdkModuleRegistry::SetBaseFolder(const CString& folder) {
  std::lock_guard lock(m_mutex);
  m_baseFolder = folder;
}

CString CSdkModuleRegistry::GetBaseFolder() {
  std::lock_guard lock(m_mutex);
  return m_baseFolder;
}

void CSdkModuleRegistry::SetModuleFolders(std::function<CString(int)> folders) { ModuleFolders() = std::move(folders); }

// Calling an empty std::function would throw, so without a provider the answer is an empty folder,
// which FindModuleFile skips.
CString CSdkModuleRegistry::GetModuleFolder(int kind) {
  const auto& folders = ModuleFolders();
  return folders ? folders(kind) : CString();
}

namespace wb {

// The former folder is read before the new one is set. Nested scopes must end in reverse order to
// restore correctly, and the folder is shared by the whole process, so other threads' searches see
// it too.
ScopedSdkBaseFolder::ScopedSdkBaseFolder(const CString& folder)
    : m_previous(CSdkModuleRegistry::GetInstance().GetBaseFolder()) {
  CSdkModuleRegistry::GetInstance().SetBaseFolder(folder);
}

ScopedSdkBaseFolder::~ScopedSdkBaseFolder() { CSdkModuleRegistry::GetInstance().SetBaseFolder(m_previous); }

}  // namespace wb
