// Product files of the VST 3 kind: the plug-in library with the exported schematic appended,
// as the export writes them, and what a product's archive holds, read back without extracting
// anything.
#pragma once

#include <vector>

#include "platform/CString.h"
#include "startup/AppSettings.h"
#include "startup/AppendedArchive.h"
#include "startup/ExportedProgram.h"
#include "startup/PluginHeader.h"

class CInstCustom;
class CMemFile;
struct MemoryDll;

namespace wb {

// The archive entry "mod.wbsc" of a VST 3 product: the plug-in stream of the module, zipped at
// level 5 into the container (which starts with "PK").
void WriteVst3SchematicEntry(CInstCustom& module, const CVst3ExportOptions& options, bool x64, CMemFile& out);

// The library inside a Linux VST 3 bundle: folder/NAME.vst3/Contents/x86_64-linux/NAME.so
// (i386-linux for x86, which WriteVst3Product also links as i686-linux), NAME cleaned of the
// characters a file name may not hold.
CString Vst3BundleLibraryPath(const CString& folder, const CString& name, bool x64);

// Adds to the archive the library of every SDK module bound inside the module (sub-modules
// included), each once, named NAME.wb64 (NAME.wb32 for x86: the file of that extension beside the
// loaded one), as the module's embedding mode says: 0 kept in memory at start-up (type 1), 1
// written to the product's temporary folder (type 2), 2 not carried. Answers the names of the
// libraries left out: embedding mode 2, no such file, or a component whose module was not found.
std::vector<CString> EmbedModuleLibraries(CInstCustom& module, CArchiveWriter& writer, bool x64);

// The product writers' answer when the save was stopped (the engine's progress object): the
// product is not written.
constexpr int kProductStopped = -1;
// The product writers' answer when a resource file to carry cannot be read.
constexpr int kProductResourceUnreadable = -2;
// Whether the engine of the module has a progress object whose stop flag is set.
bool IsExportStopped(CInstCustom& module);

// Writes `targetPath` (its folders made) as a copy of the template library with an archive
// holding the module's schematic entry, the sequencer entry when one is given (type 5), its
// SDK module libraries (the names of those left out go to `missing` when given) and, with an
// embed-Ruby-libraries mode of 16 or more, the Ruby library files and the certificate file,
// and the files given as resources of the product's own (type 7, "TYPE\NAME").
// Answers the archive writer's result code (0 done; a failure says why in `why` when given, and
// leaves an earlier product as it was and none of the folders it made), kProductStopped or
// kProductResourceUnreadable.
struct ProductResourceFile {
  CString type, name, path;
};
int WriteVst3Product(CInstCustom& module, const CVst3ExportOptions& options, bool x64, const CString& templatePath,
                     const CString& targetPath, std::vector<CString>* missing = nullptr,
                     const std::vector<BYTE>* sequencerEntry = nullptr,
                     const std::vector<ProductResourceFile>* resources = nullptr, std::string* why = nullptr);

// What start-up takes from a product's extracted archive: the schematic stream (the first in the
// file), the sequencer entry and the program icon; the product's own resources go to the
// resources by name (platform/Resources.h); module libraries kept in memory go to the SDK
// module registry (a refused one is logged), and the libraries loaded from memory are kept here
// for the caller to free. Other entries kept in memory are dropped.
struct ProductPayload {
  bool hasSchematic = false;
  std::vector<BYTE> schematic;
  std::vector<BYTE> sequencer;
  std::vector<BYTE> icon;
  std::vector<MemoryDll*> libraries;
};
void TakeProductPayload(CAppendedArchiveContents& contents, ProductPayload& payload);

// What a product's archive holds: the directory in file order and, when it has a schematic (the
// one start-up would take: the first in the file), whether it is zipped and its plug-in header.
struct ProductListing {
  std::vector<CArchiveDirEntry> entries;
  bool hasSchematic = false;
  bool zipped = false;
  bool program = false;  // a program's stream (no plug-in header): its fields before the tables
  CPluginHeader header;
  ProgramStreamFields programFields;
};
// False with the reason for a file that cannot be read, has no archive or a damaged one, or
// whose schematic has no readable header.
bool ReadProductListing(const CString& path, ProductListing& listing, CString& error);

}  // namespace wb
