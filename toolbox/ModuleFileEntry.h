// CModuleFileEntry: one module file of the library. It reads the file's header (name, connector
// types, help text, panel flag, size, tags) without keeping the module, loads the module when it
// is needed (previews, inserting, saving) and gives it back when the list no longer shows it, and
// writes the entry as a new module file.
//
// A module file (".hom") is an archive: u16 version (read 78..175, written 175), the name, a
// reserved block, the connector types of the inputs then the outputs, the help text, the older
// single tag, the panel flag and the size (by version), the tags, then the module record. A
// ".rmo" file holds a byte count, a version and the module record only.
#pragma once

#include <memory>
#include <vector>

#include "editor/items/ModuleFileLocation.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CArchive;
class CInst;
class CInstCustom;

namespace Gdiplus {
class Bitmap;
class Graphics;
}

// The header of a module file (everything before the module record).
struct ModuleFileHeader {
  WORD version = 0;
  CString name;  // as stored (may be empty)
  std::vector<int> connectorTypes;  // as the current numbering has them
  CString helpText;
  CString singleTag;  // versions 91..129 keep their one tag here
  bool hasPanel = false;  // version 122 on
  float width = -1, height = -1;  // version 123 on
  std::vector<CString> tags;  // version 130 on
};
// Reads the header after its version (given); archive exceptions pass to the caller.
void ReadModuleFileHeader(CArchive& ar, WORD version, ModuleFileHeader& header);

class CModuleFileEntry {
 public:
  CModuleFileEntry();
  // With a module: keeps a clone of it (without parent, at 0, 0).
  CModuleFileEntry(const CString& name, CInstCustom* module);
  ~CModuleFileEntry();
  CModuleFileEntry(const CModuleFileEntry&) = delete;
  CModuleFileEntry& operator=(const CModuleFileEntry&) = delete;

  // Reads the file of the location: the header, and unless headerOnly the module. False for an
  // empty path, an entry that failed before, a header-only read of a ".rmo" file, a file that
  // cannot be read, a version outside 78..175 and damaged contents; the last two mark the entry
  // failed for good and GetLoadError says why. The version read goes to *version when asked.
  bool LoadHeader(const CModuleFileLocation& location, bool headerOnly, WORD* version = nullptr);
  // Writes the entry as a module file at the location and makes that its location. The file is
  // written beside the destination and put in place at the end, so a failed save keeps the old
  // file; without a module to write nothing is touched.
  bool SaveToFile(const CModuleFileLocation& location);
  // A clone of the module inside the parent at (x, y) pixels of a grid of the cell size (grid
  // units round(x / cell), round(y / cell)); null without module or parent.
  CInst* Instantiate(CInstCustom* parent, float x, float y, float cell);
  // Takes connector types, help text, panel flag and size from the module (loading it); without
  // a module the header's values stay.
  void UpdateInfo(bool force);
  bool HasConnectorType(int type);
  // The size at zoom 1 times the scale; taken from the module while unknown, the stored size when
  // the module cannot be loaded.
  float GetWidth(float scale);
  float GetHeight(float scale);
  CString GetHelpText() const { return m_helpText; }

  // The preview picture: made when missing or of another size (W x H = round(w) + 10,
  // round(h) + 10); true when a picture was made or dropped.
  bool EnsurePreview(float w, float h);
  void DrawPreview(Gdiplus::Graphics* g, const Gdiplus::RectF& rect);
  void DropPreview();
  Gdiplus::Bitmap* GetPreview() const { return m_preview.get(); }
  // Deletes the loaded module unless busy.
  void UnloadModule();

  CInstCustom* GetModule() const { return m_module.get(); }
  const CModuleFileLocation& GetLocation() const { return m_location; }
  void SetLocation(const CModuleFileLocation& location) { m_location = location; }
  const CString& GetName() const { return m_name; }
  void SetName(const CString& name) { m_name = name; }
  const std::vector<int>& GetConnectorTypes() const { return m_connectorTypes; }
  bool HasPanel() const { return m_hasPanel; }
  bool IsInfoValid() const { return m_infoValid; }
  bool HasLoadFailed() const { return m_loadFailed; }
  const CString& GetLoadError() const { return m_loadError; }
  std::vector<CString>& GetTags() { return m_tags; }
  const std::vector<CString>& GetTags() const { return m_tags; }
  bool IsBusy() const { return m_busy; }
  void SetBusy(bool busy) { m_busy = busy; }

 private:
  void ApplyHeader(const ModuleFileHeader& header);
  void Fail(const CString& why);

  std::unique_ptr<CInstCustom> m_module;
  bool m_tagsPending = true;
  CModuleFileLocation m_location;
  std::unique_ptr<Gdiplus::Bitmap> m_preview;
  float m_width = -1, m_height = -1;
  CString m_name;
  bool m_loadFailed = false;
  CString m_loadError;
  std::vector<int> m_connectorTypes;
  CString m_helpText;
  bool m_infoValid = false;
  bool m_hasPanel = false;
  std::vector<CString> m_tags;
  bool m_busy = false;
};

// A clone of the module for the toolbox: with a parent it is appended to the parent's contents;
// front panels are set back to their plain state at the origin. Null when the clone fails.
CInstCustom* CloneForToolbox(CInstCustom* module, CInstCustom* parent);

namespace wb {
// The versions a module file may have.
constexpr WORD kOldestModuleFileVersion = 78;
// The largest module file read (a guard against a damaged size, not a limit of the format).
constexpr size_t kMaxModuleFileBytes = size_t{256} << 20;
}  // namespace wb
