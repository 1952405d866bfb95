// CRegistry: the one object through which the system reads and writes registry values. It
// addresses one key (a root key plus a key path) and reads and writes named values: booleans
// and integers as 4-byte binary values, doubles as 8-byte binary values, and strings (at most
// 254 characters). Every operation opens the key, works and closes it again. Nothing throws:
// reads fall back to the caller's default, writes and key selection answer false.
#pragma once

#include "platform/CString.h"
#include "platform/Registry.h"

namespace wb {
// The key under HKEY_CURRENT_USER that holds the application's settings.
inline constexpr const char* kAppSettingsKey = "Software\\Halvercraft\\Wirebench";
}  // namespace wb

class CRegistry {
 public:
  CRegistry();
  ~CRegistry();
  CRegistry(const CRegistry&) = delete;
  CRegistry& operator=(const CRegistry&) = delete;

  // Accepts only the four predefined roots HKEY_CLASSES_ROOT .. HKEY_USERS.
  bool SetRoot(HKEY root);
  // Selects a key below the root; an empty path selects none. Without `create` the key must
  // exist (it is opened for reading only with `readOnly`); with it, missing keys are created.
  bool SetKey(const char* keyPath, bool create, bool readOnly);

  DWORD ReadBool(const char* name, DWORD defaultValue);
  int ReadInt(const char* name, int defaultValue);
  double ReadFloat(const char* name, double defaultValue);
  CString ReadString(const char* name, const CString& defaultValue);

  bool WriteInt(const char* name, int value);
  bool WriteFloat(const char* name, double value);
  // Refuses a text longer than 254 characters.
  bool WriteString(const char* name, const CString& value);

  // Reads a binary value of at most `size` bytes into a zeroed buffer; false when it is missing
  // or longer.
  bool ReadBinary(const char* name, void* buffer, DWORD size);
  bool WriteBinary(const char* name, DWORD type, const void* data, DWORD size);

  int GetLastError() const { return m_lastError; }
  HKEY GetRoot() const { return m_root; }
  const CString& GetKeyPath() const { return m_keyPath; }
  void SetNoFlush(bool noFlush) { m_noFlush = noFlush; }

 private:

  int m_lastError = 0;
  HKEY m_root;
  BOOL m_noFlush = TRUE;
  CString m_keyPath;
};

// A text value of the settings key by name: the default when it is missing or not a text, and
// always in an exported product.
CString ReadRegistryString(const char* name, const CString& defaultValue);
// Writes a text value of the settings key (at most 254 characters); false when it was not
// written, and always in an exported product.
bool WriteRegistryString(const char* name, const CString& value);

// The application's profile: values of a section (a key below the settings key, such as
// "CrystalEdit\\Find"), read and written in every run mode. Reads answer the default when the
// value is missing; writes answer whether the value was written.
int GetProfileInt(const char* section, const char* name, int defaultValue);
CString GetProfileString(const char* section, const char* name, const CString& defaultValue);
bool WriteProfileInt(const char* section, const char* name, int value);
bool WriteProfileString(const char* section, const char* name, const CString& value);
