/*
 * Moves the plug-in header between a CPluginHeader and an archive, field by field; nothing in the
 * stream tags a field, so the reader and the writer must keep the same fields, types and order,
 * and a change to one needs its match in the other.
 */
#include "startup/PluginHeader.h"

#include <cstring>

#include "platform/Archive.h"

void ReadPluginHeader(CArchive& ar, CPluginHeader& header) {
  char magic[4] = {};
  // A stream with fewer than four bytes to give counts as a bad magic too.
  if (ar.Read(magic, sizeof magic) != sizeof magic || std::memcmp(magic, kPluginHeaderMagic, sizeof magic) != 0)
    throw kPluginHeaderBadMagic;
  ar >> header.m_version >> header.m_vst3 >> header.m_x64 >> header.m_reserved >> header.m_componentCount;
  BYTE rgbx[4];
  ar.ReadExact(rgbx, sizeof rgbx);
  // The fourth byte is read only to keep the stream's position and then dropped: bytes 10 20 30 00
  // (hex) give 0xFF102030.
  header.m_panelColour = 0xFF000000u | DWORD{rgbx[0]} << 16 | DWORD{rgbx[1]} << 8 | DWORD{rgbx[2]};
  ar >> header.m_zoom >> header.m_codeBufferSize >> header.m_scriptTimeout >> header.m_waveTableFiles >>
      header.m_hostMayResize >> header.m_editorWidth >> header.m_editorHeight >> header.m_spareText >>
      header.m_category >> header.m_pluginName >> header.m_vendor >> header.m_email >> header.m_url >>
      header.m_versionNumber;
  ar.ReadExact(header.m_classId.data(), static_cast<UINT>(header.m_classId.size()));
  ar >> header.m_programCount >> header.m_parameterCount;
}

void WritePluginHeader(CArchive& ar, const CPluginHeader& header) {
  ar.Write(kPluginHeaderMagic, sizeof kPluginHeaderMagic);
  ar << header.m_version << header.m_vst3 << header.m_x64 << header.m_reserved << header.m_componentCount;
  const DWORD argb = header.m_panelColour;
  // Alpha is not stored, so 0x80102030 goes out as 10 20 30 00 and reads back opaque.
  const BYTE rgbx[4] = {static_cast<BYTE>(argb >> 16), static_cast<BYTE>(argb >> 8), static_cast<BYTE>(argb), 0};
  ar.Write(rgbx, sizeof rgbx);
  ar << header.m_zoom << header.m_codeBufferSize << header.m_scriptTimeout << header.m_waveTableFiles
     << header.m_hostMayResize << header.m_editorWidth << header.m_editorHeight << header.m_spareText
     << header.m_category << header.m_pluginName << header.m_vendor << header.m_email << header.m_url
     << header.m_versionNumber;
  // Raw bytes without a length: the array's size is part of the format.
  ar.Write(header.m_classId.data(), static_cast<UINT>(header.m_classId.size()));
  ar << header.m_programCount << header.m_parameterCount;
}
