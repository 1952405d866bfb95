// CRegistry over the registry functions of the platform layer.
#include "util/RegistryAccess.h"

#include <cstring>

#include "platform/RunMode.h"

namespace {

// Reads and writes named values below one registry key, with free functions on top for the
// settings key and the profile sections. SetKey opens or creates the key as a check and keeps only
// its path; the value methods then open their own handle from root and path, and OpenKey closes it
// on return. Root and key must therefore be chosen before values are used, which OpenSection does
// for the free functions on a CRegistry local to the call.
constexpr DWORD kMaxStringBytes = 255;  // the read buffer: 254 characters and the zero
// Must stay one below kMaxStringBytes, so that a text WriteString accepts fits ReadString's buffer
// together with its zero.
constexpr int kMaxStringLength = 254;

// Closes a key handle at the end of a scope.
class OpenKey {
 public:
  OpenKey() = default;
  ~OpenKey() { if (m_key) RegCloseKey(m_key); }
  // A copy would close the same handle a second time.
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  // Filled by the open and create calls. A handle already held would be overwritten without being
  // closed, so one object serves one open.
  HKEY* out() { return &m_key; }
  HKEY get() const { return m_key; }

 private:
  HKEY m_key = nullptr;
};

}  // namespace

CRegistry::CRegistry() : m_root(HKEY_CURRENT_USER) {}

CRegistry::~CRegistry() {
  m_keyPath.Empty();
  m_root = HKEY_CURRENT_USER;
  m_noFlush = TRUE;
}

bool CRegistry::SetRoot(HKEY root) {
  if (root != HKEY_CLASSES_ROOT && root != HKEY_CURRENT_USER && root != HKEY_LOCAL_MACHINE && root != HKEY_USERS)
    return false;
  // The key path stays as it was and now counts from the new root, without a check that it exists
  // there.
  m_root = root;
  return true;
}

bool CRegistry::SetKey(const char* keyPath, bool create, bool readOnly) {
  if (!keyPath || !*keyPath) {
    m_keyPath.Empty();
    return true;
  }
  OpenKey key;
  if (create) {
    DWORD disposition = 0;
    if (RegCreateKeyExA(m_root, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.out(),
                        &disposition) != ERROR_SUCCESS)
      return false;
  } else {
    m_lastError = RegOpenKeyExA(m_root, keyPath, 0, readOnly ? KEY_QUERY_VALUE : KEY_ALL_ACCESS, key.out());
    if (m_lastError != ERROR_SUCCESS) return false;
  }
  // Set only after the key was opened or created, so a failed call leaves the earlier selection in
  // force.
  m_keyPath = keyPath;
  if (!m_noFlush) RegFlushKey(key.get());
  return true;
}

bool CRegistry::ReadBinary(const char* name, void* buffer, DWORD size) {
  // Zero first: a value shorter than the buffer fills only its low bytes.
  std::memset(buffer, 0, size);
  OpenKey key;
  if (RegOpenKeyExA(m_root, m_keyPath, 0, KEY_READ, key.out()) != ERROR_SUCCESS) return false;
  DWORD type = 0, length = size;
  // The type is fetched but not compared, so a 4-byte REG_DWORD reads as well as the REG_BINARY
  // that WriteInt stores. A value longer than the buffer fails the query instead of being cut.
  return RegQueryValueExA(key.get(), name, nullptr, &type, static_cast<BYTE*>(buffer), &length) == ERROR_SUCCESS;
}

DWORD CRegistry::ReadBool(const char* name, DWORD defaultValue) {
  DWORD value;
  // The stored number comes back unchanged: a stored 2 gives 2, so test for nonzero and not for 1.
  return ReadBinary(name, &value, sizeof value) ? value : defaultValue;
}

int CRegistry::ReadInt(const char* name, int defaultValue) {
  std::int32_t value;
  return ReadBinary(name, &value, sizeof value) ? value : defaultValue;
}

double CRegistry::ReadFloat(const char* name, double defaultValue) {
  double value;
  return ReadBinary(name, &value, sizeof value) ? value : defaultValue;
}

CString CRegistry::ReadString(const char* name, const CString& defaultValue) {
  DWORD type = 0;
  {
    OpenKey key;
    m_lastError = RegOpenKeyExA(m_root, m_keyPath, 0, KEY_QUERY_VALUE, key.out());
    if (m_lastError != ERROR_SUCCESS) return defaultValue;
    // With no buffer given, this asks for the type alone; the text is read through a second handle
    // once the type is known to fit.
    m_lastError = RegQueryValueExA(key.get(), name, nullptr, &type, nullptr, nullptr);
    if (m_lastError != ERROR_SUCCESS) return defaultValue;
  }
  // m_lastError is ERROR_SUCCESS here, so GetLastError does not tell a value of another type from
  // a good read. Variables in a REG_EXPAND_SZ text are returned as stored, not expanded.
  if (type != REG_SZ && type != REG_EXPAND_SZ) return defaultValue;
  OpenKey key;
  m_lastError = RegOpenKeyExA(m_root, m_keyPath, 0, KEY_READ, key.out());
  if (m_lastError != ERROR_SUCCESS) return defaultValue;
  char buffer[kMaxStringBytes] = {};
  DWORD length = sizeof buffer;
  // Up to 255 stored bytes fit; a longer value fails the query and gives the default, not a
  // shortened text.
  m_lastError = RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &length);
  if (m_lastError != ERROR_SUCCESS) return defaultValue;
  // The text ends at its zero, or at the end of what was stored when that has none.
  return CString(buffer, static_cast<int>(strnlen(buffer, length)));
}

bool CRegistry::WriteBinary(const char* name, DWORD type, const void* data, DWORD size) {
  OpenKey key;
  // Opens but never creates, so a missing key must first be made by SetKey with create.
  if (RegOpenKeyExA(m_root, m_keyPath, 0, KEY_WRITE, key.out()) != ERROR_SUCCESS) return false;
  bool ok = RegSetValueExA(key.get(), name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
  if (!m_noFlush) RegFlushKey(key.get());
  return ok;
}

bool CRegistry::WriteInt(const char* name, int value) {
  std::int32_t v = value;
  return WriteBinary(name, REG_BINARY, &v, sizeof v);
}

bool CRegistry::WriteFloat(const char* name, double value) { return WriteBinary(name, REG_BINARY, &value, sizeof value); }

bool CRegistry::WriteString(const char* name, const CString& value) {
  if (value.GetLength() > kMaxStringLength) return false;
  // The zero is stored as well: 254 characters make 255 bytes.
  return WriteBinary(name, REG_SZ, value.GetString(), static_cast<DWORD>(value.GetLength() + 1));
}

namespace {

// Opens the settings key, or with a section the profile section's key below it, for reading
// (false when it does not exist) or writing.
bool OpenSection(CRegistry& reg, const char* section, bool write) {
  const CString path = section ? CString(wb::kAppSettingsKey) + "\\" + section : CString(wb::kAppSettingsKey);
  // The one flag sets both arguments: writing creates missing keys, while reading opens for
  // queries only and leaves no new key behind.
  return reg.SetRoot(HKEY_CURRENT_USER) && reg.SetKey(path.GetString(), write, !write);
}

}  // namespace

CString ReadRegistryString(const char* name, const CString& defaultValue) {
  CRegistry reg;
  // The run mode is tested first, so an exported product gets the default without a registry call.
  return !IsExportedProduct() && OpenSection(reg, nullptr, false) ? reg.ReadString(name, defaultValue) : defaultValue;
}

bool WriteRegistryString(const char* name, const CString& value) {
  CRegistry reg;
  return !IsExportedProduct() && OpenSection(reg, nullptr, true) && reg.WriteString(name, value);
}

int GetProfileInt(const char* section, const char* name, int defaultValue) {
  CRegistry reg;
  // A section that does not exist yet fails in OpenSection and gives the default, just as a
  // missing value does.
  return OpenSection(reg, section, false) ? reg.ReadInt(name, defaultValue) : defaultValue;
}

CString GetProfileString(const char* section, const char* name, const CString& defaultValue) {
  CRegistry reg;
  return OpenSection(reg, section, false) ? reg.ReadString(name, defaultValue) : defaultValue;
}

bool WriteProfileInt(const char* section, const char* name, int value) {
  CRegistry reg;
  return OpenSection(reg, section, true) && reg.WriteInt(name, value);
}

bool WriteProfileString(const char* section, const char* name, const CString& value) {
  CRegistry reg;
  return OpenSection(reg, section, true) && reg.WriteString(name, value);
}
