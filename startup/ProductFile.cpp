#include "startup/ProductFile.h"

#include <algorithm>
#include <exception>

#include "engine/CompressedSchematicArchive.h"
#include "platform/File.h"
#include "startup/ExportedSchematic.h"
#include "util/Folders.h"

namespace wb {

void WriteVst3SchematicEntry(CInstCustom& module, const CVst3ExportOptions& options, bool x64, CMemFile& out) {
  CCompressedSchematicArchive zip(&out, false, 5);
  WriteVst3Schematic(module, zip.GetArchive(), options, x64);
  zip.Close();
}

CString Vst3BundleLibraryPath(const CString& folder, const CString& name, bool x64) {
  CString file = CleanExportName(name);
  if (file.IsEmpty()) file = "noname";
  return AddTrailingSeparator(folder) + file + ".vst3/Contents/" + (x64 ? "x86_64-linux/" : "i386-linux/") + file + ".so";
}

int WriteVst3Product(CInstCustom& module, const CVst3ExportOptions& options, bool x64, const CString& templatePath,
                     const CString& targetPath) {
  CMemFile stream(100000);
  WriteVst3SchematicEntry(module, options, x64, stream);
  const CString folder = GetFolderOfPath(targetPath);
  CreateFolderPath(folder);
  CArchiveWriter writer(templatePath, folder);
  writer.AddData("mod.wbsc", kArchiveEntrySchematic, kStoreInMemory, &stream);
  return writer.Finish(targetPath);
}

bool ReadProductListing(const CString& path, ProductListing& listing, CString& error) {
  try {
    CFile file;
    CFileException openError;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary, &openError)) {
      error = CString("cannot open ") + path + ": " + openError.what();
      return false;
    }
    std::vector<CArchiveDirEntry> entries;
    if (!ReadArchiveDirectory(file, entries, &error)) return false;
    std::reverse(entries.begin(), entries.end());  // file order
    listing.entries = entries;
    const auto schematic = std::find_if(entries.begin(), entries.end(), [](const CArchiveDirEntry& e) {
      return e.m_type == kArchiveEntrySchematic && e.m_storageFlag == kStoreInMemory;
    });
    if (schematic == entries.end()) return true;
    CAppendedArchiveContents contents;
    ExtractArchiveEntry(contents, file, *schematic, CString());
    if (contents.m_memoryEntries.empty()) {
      error = "the schematic entry is empty";
      return false;
    }
    std::vector<BYTE>& bytes = contents.m_memoryEntries.front().m_data;
    CMemFile memory(bytes.data(), static_cast<UINT>(bytes.size()), 0);
    listing.hasSchematic = true;
    listing.zipped = IsZipStream(&memory);
    ReadSchematicHeader(&memory, listing.header);
    return true;
  } catch (int code) {
    error = FormatString("the schematic has no plug-in header (%d)", code);
  } catch (const std::exception& e) {
    error = e.what();
  }
  return false;
}

}  // namespace wb
