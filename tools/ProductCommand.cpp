// wirebench product list FILE: the archive appended to a product file (each entry's name, type,
// storage flag, offset and size, in file order) and the fields of its plug-in header (the class id
// in the form the export's class id box takes, the host's bytes beside it), or for a program the
// fields its stream starts with. A file
// without an archive, or with a damaged one, is an error (exit status 1).
#include <cstdio>
#include <cstring>

#include "startup/ProductFile.h"
#include "tools/Command.h"
#include "util/StringUtils.h"

namespace {

const char* Quoted(const CString& text, std::string& buffer) {
  buffer = "\"" + text.str() + "\"";
  return buffer.c_str();
}

int RunProductList(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: wirebench product list FILE\n");
    return 2;
  }
  wb::ProductListing listing;
  CString error;
  if (!wb::ReadProductListing(args[0].c_str(), listing, error)) return wb::tool::Fail(args[0] + ": " + error.str());
  std::string q;
  std::printf("archive: %zu entries\n", listing.entries.size());
  std::printf("  %-4s %-4s %10s %10s  %s\n", "type", "flag", "offset", "size", "name");
  for (const CArchiveDirEntry& e : listing.entries)
    std::printf("  %-4d %-4d %10u %10u  %s\n", e.m_type, e.m_storageFlag, e.m_offset, e.m_size, Quoted(e.m_name, q));
  if (!listing.hasSchematic) {
    std::printf("no schematic entry\n");
    return 0;
  }
  std::printf("schematic: %s\n", listing.zipped ? "compressed (ZIP container)" : "plain");
  if (listing.program) {
    const wb::ProgramStreamFields& f = listing.programFields;
    std::printf("program stream:\n");
    std::printf("  title              %s\n", Quoted(f.title, q));
    std::printf("  panel size         %g x %g\n", f.panelWidth, f.panelHeight);
    std::printf("  option bits        0x%02X\n", static_cast<unsigned>(f.optionBits));
    std::printf("  zoom               %g (reference %g)\n", f.zoom, f.referenceZoom);
    std::printf("  module count       %d\n", f.moduleCount);
    std::printf("  wave-table files   %s\n", f.noWaveTableFiles ? "no" : "yes");
    std::printf("  code buffer size   %d\n", f.codeBufferSize);
    std::printf("  script time-out    %d\n", f.scriptTimeout);
    return 0;
  }
  const CPluginHeader& h = listing.header;
  std::printf("plug-in header:\n");
  std::printf("  version            %u\n", h.m_version);
  std::printf("  kind               %s\n", h.m_vst3 ? "VST 3" : "VST 2");
  std::printf("  64-bit             %s\n", h.m_x64 ? "yes" : "no");
  std::printf("  component count    %d\n", h.m_componentCount);
  std::printf("  panel colour       0x%08X\n", h.m_panelColour);
  std::printf("  zoom               %g\n", h.m_zoom);
  std::printf("  code buffer size   %d\n", h.m_codeBufferSize);
  std::printf("  script time-out    %d\n", h.m_scriptTimeout);
  std::printf("  wave-table files   %s\n", h.m_waveTableFiles ? "yes" : "no");
  std::printf("  host may resize    %s\n", h.m_hostMayResize ? "yes" : "no");
  std::printf("  editor size        %g x %g\n", h.m_editorWidth, h.m_editorHeight);
  std::printf("  spare text         %s\n", Quoted(h.m_spareText, q));
  std::printf("  category           %u\n", h.m_category);
  std::printf("  plug-in name       %s\n", Quoted(h.m_pluginName, q));
  std::printf("  vendor             %s\n", Quoted(h.m_vendor, q));
  std::printf("  e-mail             %s\n", Quoted(h.m_email, q));
  std::printf("  URL                %s\n", Quoted(h.m_url, q));
  std::printf("  version number     %u (1.%u.0.0)\n", h.m_versionNumber, h.m_versionNumber);
  // The class id as the export dialog's class id box (answer 9020) takes it, the GUID's registry
  // form, and beside it the 16 bytes in the order the header stores them and hosts read them: the
  // first three groups of the registry form are those bytes' little-endian numbers.
  GUID classId;
  static_assert(sizeof classId == 16);
  std::memcpy(&classId, h.m_classId.data(), sizeof classId);
  const CString registryForm = GuidToString(classId);
  std::printf("  class id           %s (host bytes ", registryForm.Mid(1, registryForm.GetLength() - 2).GetString());
  for (BYTE b : h.m_classId) std::printf("%02X", b);
  std::printf(")\n  programs           %u\n", h.m_programCount);
  std::printf("  parameters         %u\n", h.m_parameterCount);
  return 0;
}

}  // namespace

WB_COMMAND("product list", "FILE", "print the archive appended to a product file and its plug-in header", RunProductList);
