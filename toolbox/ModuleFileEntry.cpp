/*
 * Turns a module file into a toolbox entry and back, and makes clones and preview pictures from
 * the module. LoadHeader reads the whole file into memory, passes the header through
 * ReadModuleFileHeader and ApplyHeader, then loads the module record. UpdateInfo afterwards
 * replaces the header's values with those of the loaded module. SaveToFile, Instantiate and
 * EnsurePreview load the module again from m_location when it is gone, so that location must name
 * the entry's file. A failure recorded by Fail stops later loads of the same entry.
 */
#include "toolbox/ModuleFileEntry.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "catalogue/ComponentCreators.h"
#include "catalogue/ConnectorTypes.h"
#include "code/ConnectorTypeIds.h"
#include "look/ModuleDrawing.h"
#include "model/Connector.h"
#include "model/FileVersion.h"
#include "model/InstCustom.h"
#include "model/InstModuleGui.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/ReplacingFile.h"
#include "platform/gdiplus/Gdiplus.h"
#include "util/Folders.h"

namespace {

bool IsRmo(const CString& path) {
  // SplitOffExtension cuts the extension off the string it is given, so it works on a copy.
  CString copy = path;
  CString extension = SplitOffExtension(copy);
  return extension.MakeLower() == ".rmo";
}

// The whole file, or false when it cannot be read or is larger than any module file.
bool ModuleFileEntryReadWholeFile(const CString& path, std::vector<BYTE>& bytes) {
  // Opening at the end makes tellg give the file's size.
  std::ifstream in(path.str(), std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  // tellg gives -1 on failure, so the sign is tested before the cast to an unsigned size. The
  // limit is tested before the buffer is allocated.
  if (size < 0 || static_cast<size_t>(size) > wb::kMaxModuleFileBytes) return false;
  bytes.resize(static_cast<size_t>(size));
  in.seekg(0);
  return size == 0 || static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), size));
}

}  // namespace

CModuleFileEntry::CModuleFileEntry() = default;

CModuleFileEntry::CModuleFileEntry(const CString& name, CInstCustom* module) : m_name(name) {
  // Without a module the entry has only its name, and the module has to come from a file later.
  if (!module) return;
  m_module.reset(CloneForToolbox(module, nullptr));
  if (!m_module) return;
  m_module->SetPosition(0, 0);
  m_module->AfterLoad();
  m_module->RelinkAllWireless();
}

// Defined here because the header only forward-declares the module and bitmap classes, and
// unique_ptr needs the full types to delete them.
CModuleFileEntry::~CModuleFileEntry() = default;

// Nothing in this class clears m_loadFailed, so LoadHeader refuses the entry from then on and the
// first reason stays.
void CModuleFileEntry::Fail(const CString& why) {
  m_loadFailed = true;
  m_loadError = why;
}

// Reads the fields strictly in file order. A field that is not kept must still be read for the
// versions that have it, or the fields after it would be taken from the wrong bytes.
void ReadModuleFileHeader(CArchive& ar, WORD version, ModuleFileHeader& h) {
  h.version = version;
  ar >> h.name;
  DWORD reserved = 0;
  ar >> reserved;
  ar.RequireLeft(reserved);
  for (DWORD k = 0; k < reserved; ++k) {
    BYTE skipped = 0;
    ar >> skipped;
  }
  DWORD count = 0;
  ar >> count;
  // The product is formed in 64 bits: a damaged count of 0x40000000 times 4 would wrap to 0 in 32
  // bits and pass the check before a huge resize.
  ar.RequireLeft(ULONGLONG{count} * 4);
  h.connectorTypes.resize(count);
  // For example, a stored 6 in a version 145 file becomes 5, while a stored 5 stays 5.
  for (int& t : h.connectorTypes) {
    ar >> t;
    // Type numbers above 5 moved down by one at version 146.
    if (version < 146 && t > 5) --t;
  }
  BYTE byte = 0;
  // One unused byte from version 156 on, three before it.
  ar >> byte;
  if (version < 156) ar >> byte >> byte;
  ar >> h.helpText;
  // Later versions still have this field, though their tags come from the list below; SaveToFile
  // writes it empty.
  if (version >= 91) ar >> h.singleTag;
  if (version >= 100 && version <= 114) ar >> byte;
  WORD word = 0;
  if (version >= 115) ar >> word;
  BYTE hasPanel = 0;
  if (version >= 122) ar >> hasPanel;
  h.hasPanel = hasPanel != 0;
  if (version >= 123) ar >> h.width >> h.height;
  if (version >= 130) {
    DWORD tagCount = 0;
    ar >> tagCount;
    ar.RequireLeft(tagCount);  // each tag takes at least its length byte
    h.tags.resize(tagCount);
    for (CString& tag : h.tags) ar >> tag;
  }
}

// Fields that the file's version lacks leave the entry's values as they are. A size that is not
// finite is ignored too, so an unknown size stays at -1 and UpdateInfo measures the module
// instead.
void CModuleFileEntry::ApplyHeader(const ModuleFileHeader& h) {
  m_name = h.name.IsEmpty() ? CString("Unnamed Module") : h.name;
  m_connectorTypes = h.connectorTypes;
  m_helpText = h.helpText;
  if (h.version >= 122) m_hasPanel = h.hasPanel;
  if (h.version >= 123 && std::isfinite(h.width) && std::isfinite(h.height)) {
    m_width = h.width;
    m_height = h.height;
  }
  // Tags are taken from a file only once. The module may be unloaded and read again later, and
  // that must not overwrite tags changed through GetTags since.
  if (m_tagsPending) {
    m_tags = h.tags;
    if (h.version < 130) {
      m_tags.clear();
      if (!h.singleTag.IsEmpty()) m_tags.push_back(h.singleTag);
    }
  }
  m_tagsPending = false;
}

bool CModuleFileEntry::LoadHeader(const CModuleFileLocation& location, bool headerOnly, WORD* version) {
  // The held module goes before any check, so a pointer from GetModule is dead after this call,
  // even when it returns false.
  m_module.reset();
  const CString path = location.GetPath();
  if (path.IsEmpty() || m_loadFailed) return false;
  const bool rmo = IsRmo(path);
  if (rmo && headerOnly) return false;
  std::vector<BYTE> bytes;
  // An unreadable file does not mark the entry failed, so a later call may try again.
  if (!ModuleFileEntryReadWholeFile(path, bytes)) return false;
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  try {
    CArchive ar(&file, CArchive::load, 4096);
    // A ".rmo" file has its byte count first; then it is checked like a module file: its record
    // is read with its version.
    if (rmo) {
      // Read only to reach the version behind it.
      DWORD byteCount = 0;
      ar >> byteCount;
    }
    WORD v = 0;
    ar >> v;
    // Handed out before the range check, so the caller also learns a version that is refused.
    if (version) *version = v;
    if (v < wb::kOldestModuleFileVersion || v > wb::kCurrentFileVersion) {
      Fail(FormatString("%s: module file version %u is outside %u..%u", path.GetString(), v,
                        static_cast<unsigned>(wb::kOldestModuleFileVersion),
                        static_cast<unsigned>(wb::kCurrentFileVersion)));
      return false;
    }
    if (!rmo) {
      ModuleFileHeader header;
      ReadModuleFileHeader(ar, v, header);
      // Applied before the module record is read, so the entry keeps its name and tags even when
      // that record turns out damaged.
      ApplyHeader(header);
    }
    if (!headerOnly) {
      CInst* loaded = LoadComponent(ar, v, nullptr);
      m_module.reset(dynamic_cast<CInstCustom*>(loaded));
      // The cast gives null for a component of another class, which m_module then does not own, so
      // it is deleted here.
      if (!m_module) {
        delete loaded;
        Fail(path + ": the file holds no module");
        return false;
      }
    }
  } catch (const CArchiveException&) {
    m_module.reset();
    Fail(path + ": the module file is damaged (it ends too early)");
    return false;
  } catch (const std::exception& e) {
    m_module.reset();
    Fail(path + ": " + e.what());
    return false;
  } catch (const CString& text) {
    m_module.reset();
    Fail(path + ": " + text);
    return false;
  } catch (const char* text) {
    m_module.reset();
    Fail(path + ": " + text);
    return false;
  }
  // Reached only after a successful read, so a failed one leaves the old location in place.
  m_location = location;
  // A ".rmo" file has no header to name the entry, so the file name without its extension serves,
  // unless a name is already set.
  if (rmo && m_name.IsEmpty()) {
    CString file = GetFileNameOfPath(path);
    SplitOffExtension(file);
    m_name = file;
  }
  if (m_module) {
    m_module->AfterLoad();
    m_module->RelinkAllWireless();
    m_module->AfterLoad();
  }
  UpdateInfo(false);
  return true;
}

void CModuleFileEntry::UpdateInfo(bool force) {
  if (!force && m_infoValid) return;
  // LoadHeader calls UpdateInfo itself, but by then m_module is set, so the nested call goes
  // straight on to copying and the recursion ends.
  if (!m_module && !LoadHeader(m_location, false)) return;  // the header's values stay
  if (!m_module) return;
  m_connectorTypes.clear();
  // Inputs before outputs, the order the file's list has as well.
  for (CConnectorIn* in : m_module->GetInputs()) m_connectorTypes.push_back(in->GetType());
  for (CConnectorOut* out : m_module->GetOutputs()) m_connectorTypes.push_back(out->GetType());
  m_helpText = m_module->GetHelpText();  // the text its help component is given
  m_hasPanel = m_module->HasFrontPanel();
  // A size from the header wins; the module is measured only while the width is negative.
  if (m_width < 0) {
    const Gdiplus::RectF r = m_module->GetRect(1);
    m_width = r.Width;
    m_height = r.Height;
  }
  // Stays set after UnloadModule, so the copied values serve without loading the module again.
  m_infoValid = true;
}

// The match runs one way: a general type on the module accepts a specific type asked for, but
// asking for a general type does not find a module that has only specific ones.
bool CModuleFileEntry::HasConnectorType(int type) {
  UpdateInfo(false);
  for (int t : m_connectorTypes) {
    if (t == ConnectorTypes::Template || t == type) return true;
    if (t == ConnectorTypes::Stream && IsConnectorTypeInClass(type, ConnectorTypes::ClassFloatStream)) return true;
    if (t == ConnectorTypes::StreamDouble && IsConnectorTypeInClass(type, ConnectorTypes::ClassDoubleStream))
      return true;
    if (t == ConnectorTypes::StreamBoolean && IsConnectorTypeInClass(type, ConnectorTypes::ClassBooleanStream))
      return true;
  }
  return false;
}

float CModuleFileEntry::GetWidth(float scale) {
  // Forced, because a plain update returns early once the info is valid and would not measure. If
  // no module can be loaded the width stays negative: -1 at scale 2 gives -2.
  if (m_width < 0) UpdateInfo(true);
  return m_width * scale;
}

float CModuleFileEntry::GetHeight(float scale) {
  if (m_height < 0) UpdateInfo(true);
  return m_height * scale;
}

bool CModuleFileEntry::SaveToFile(const CModuleFileLocation& location) {
  if (!m_module) LoadHeader(m_location, false);
  if (!m_module) return false;  // nothing to write: the old file stays untouched
  const CString path = location.GetPath();
  if (path.IsEmpty()) return false;
  UpdateInfo(false);
  // The file is built in memory first, so an exception while the module saves itself cannot touch
  // the destination.
  CMemFile memory(4096);
  try {
    CArchive ar(&memory, CArchive::store, 4096);
    // The order must mirror ReadModuleFileHeader for the current version; the zero is the length
    // of the reserved block.
    ar << static_cast<WORD>(wb::kCurrentFileVersion) << m_name << DWORD{0};
    ar << static_cast<DWORD>(m_connectorTypes.size());
    for (int t : m_connectorTypes) ar << t;
    ar << BYTE{1} << m_helpText << CString() << WORD{0} << static_cast<BYTE>(m_hasPanel ? 1 : 0);
    ar << m_width << m_height;
    ar << static_cast<DWORD>(m_tags.size());
    for (const CString& tag : m_tags) ar << tag;
    m_module->Save(ar);
    // Closing flushes the archive's buffer; before that the memory file's length could be short.
    ar.Close();
  } catch (...) {
    return false;
  }
  CreateFolderPath(GetFolderOfPath(path));
  const ULONGLONG size = memory.GetLength();
  std::vector<BYTE> bytes(static_cast<size_t>(size));
  memory.SeekToBegin();
  if (size) memory.Read(bytes.data(), static_cast<UINT>(size));
  CReplacingFile out;
  // Commit runs only after a complete write, and the entry takes the new location only after
  // Commit.
  if (!out.Open(path.str()) || !out.Write(bytes.data(), bytes.size()) || !out.Commit()) return false;
  m_location = location;
  return true;
}

CInst* CModuleFileEntry::Instantiate(CInstCustom* parent, float x, float y, float cell) {
  if (!m_module) LoadHeader(m_location, false);
  if (!m_module || !parent || cell <= 0) return nullptr;
  CInstCustom* clone = CloneForToolbox(m_module.get(), parent);
  if (!clone) return nullptr;
  const float gx = std::round(x / cell), gy = std::round(y / cell);
  // At a cell of 8, x = 130 gives 16.25 and so 16; x = -20 gives -2.5, rounds to -3 and is clamped
  // to 0. Clamping comes first because casting a negative float to WORD is undefined.
  clone->SetPosition(static_cast<WORD>(std::clamp(gx, 0.0f, 1020.0f)), static_cast<WORD>(std::clamp(gy, 0.0f, 1020.0f)));
  clone->RelinkAllWireless();
  return clone;
}

bool CModuleFileEntry::EnsurePreview(float w, float h) {
  // The 10 is a margin of 5 pixels on each side: w = 100.4 gives a bitmap 110 wide.
  const int W = static_cast<int>(std::lround(w)) + 10, H = static_cast<int>(std::lround(h)) + 10;
  bool changed = false;
  if (m_preview) {
    if (static_cast<int>(m_preview->GetWidth()) == W && static_cast<int>(m_preview->GetHeight()) == H) return false;
    m_preview.reset();
    changed = true;
  }
  // A size that rounds to nothing or is too large gets no picture, yet the result is true if an
  // old one was dropped, as the display changed.
  if (W <= 10 || H <= 10 || W > 4096 || H > 4096) return changed;
  if (!m_module) LoadHeader(m_location, false);
  if (!m_module) return changed;
  UpdateInfo(false);
  m_preview = std::make_unique<Gdiplus::Bitmap>(W, H, Gdiplus::PixelFormat32bppARGB);
  std::unique_ptr<Gdiplus::Graphics> g(Gdiplus::Graphics::FromImage(m_preview.get()));
  g->SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
  // A module's picture carries neither its label nor its shadows.
  const bool labels = wb::ModuleLabelsOn(), highlight = wb::HighlightPassOn();
  wb::SetModuleLabels(false);
  wb::SetHighlightPass(false);
  m_module->DrawFitted(g.get(), Gdiplus::RectF(5, 5, w, h), 3);
  // These switches belong to no object, so the values found are put back for whatever is drawn
  // next.
  wb::SetModuleLabels(labels);
  wb::SetHighlightPass(highlight);
  return true;
}

void CModuleFileEntry::DrawPreview(Gdiplus::Graphics* g, const Gdiplus::RectF& rect) {
  EnsurePreview(rect.Width, rect.Height);
  // Moving back by the margin puts the module itself at the rectangle's corner: for X = 40 the
  // bitmap starts at 35.
  if (m_preview && g) g->DrawImage(m_preview.get(), rect.X - 5, rect.Y - 5);
}

void CModuleFileEntry::DropPreview() { m_preview.reset(); }

void CModuleFileEntry::UnloadModule() {
  // The next use reads the module from m_location again, so changes not yet saved are lost.
  if (!m_busy) m_module.reset();
}

CInstCustom* CloneForToolbox(CInstCustom* module, CInstCustom* parent) {
  if (!module) return nullptr;
  CInst* copy = CloneComponent(module, parent);
  auto* clone = dynamic_cast<CInstCustom*>(copy);
  if (!clone) {
    delete copy;
    return nullptr;
  }
  // A clone that shows its property panel keeps it pinned open (the flags byte's bit 0).
  if (clone->IsShowingPropertyPanel()) clone->SetPropertiesPinned(true);
  // The property panel and the front panel start plain: no edge anchored (top, bottom, left,
  // right in turn, each laid out again), the view at the origin with its size kept.
  for (CInstModuleGui* panel : {clone->GetPropertyPanel(), clone->GetFrontPanel()}) {
    if (!panel) continue;
    for (BYTE bit : {BYTE{2}, BYTE{8}, BYTE{1}, BYTE{4}}) {
      if (!(panel->Layout().anchorFlags & bit)) continue;
      // With flags 10, bit 2 is cleared first, leaving 8, and the panel is laid out; then bit 8
      // goes and it is laid out again.
      panel->Layout().anchorFlags = static_cast<BYTE>(panel->Layout().anchorFlags & ~bit);
      clone->RelayoutPanel();
    }
    const Gdiplus::RectF view = panel->GetViewRect();
    panel->SetViewRect(false, Gdiplus::RectF(0, 0, view.Width, view.Height));
  }
  return clone;
}
