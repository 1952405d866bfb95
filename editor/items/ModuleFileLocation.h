// CModuleFileLocation: a module file (".hom") named by the kind of its folder and a name relative
// to that folder, so that the record stays valid when the folders move. Names keep the stored
// form (sub-folders separated by backslashes); GetPath gives the Linux path.
#pragma once

#include <functional>

#include "platform/CString.h"

class CModuleFileLocation {
 public:
  // Kinds: 0 none, 1 an absolute path (the name is the whole path), 2 the user's modules, 3 the
  // installed modules, 4 the user's deleted modules; any other value counts as 2.
  enum Kind { kNone = 0, kAbsolute = 1, kUser = 2, kInstalled = 3, kDeleted = 4 };
  CModuleFileLocation(int kind = kNone, const CString& name = CString()) : m_kind(kind), m_name(name) {}

  int GetKind() const { return m_kind; }
  const CString& GetName() const { return m_name; }
  // The kind's folder, then the name ("noname.hom" when empty); empty for kind 0.
  CString GetPath() const;
  // Changes the file part of the name ("base-1.ext", "base-2.ext" ...) until no such file exists.
  void MakeNameUnique();

 private:
  int m_kind;
  CString m_name;
};

// The folder of a kind: "<install>/Modules", "<user data>/Modules/User",
// "<user data>/Modules/Deleted Modules"; empty for kinds 0 and 1.
CString GetModulesFolder(int kind);

namespace wb {
// Where the user data folder is (start-up installs it; without, it is empty).
void SetModulesUserDataFolder(std::function<CString()> folder);
// The user data folder installed above (empty without one).
CString ModulesUserDataFolder();
}  // namespace wb
