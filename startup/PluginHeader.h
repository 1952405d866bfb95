// The plug-in header: the record at the start of an exported schematic stream that tells the
// library how to present itself to a host before any schematic is built. The stream that
// follows it holds the font table, the bitmap table, the top module (u16 type id, then its
// record) and two index paths (i32 n, then n i32 child indexes): the preset manager's and the
// delay-compensation component's (ExportedSchematic.h).
//
// Layout, little-endian: "WbPg", u16 version, u8 plug-in kind, u8 64-bit, u8 reserved,
// i32 component count, u32 panel colour as 0x00BBGGRR (bytes R, G, B, 0), f32 zoom,
// i32 code buffer size, i32 script time-out, u8 wave-table files, u8 host may resize,
// f32 editor width, f32 editor height, archive string spare text, u8 category, archive strings
// plug-in name, vendor, e-mail, URL, u32 version number, 16 bytes class id, u16 program count,
// u16 parameter count.
#pragma once

#include <array>

#include "platform/CString.h"
#include "platform/WinTypes.h"

class CArchive;

struct CPluginHeader {
  WORD m_version = 0;              // file version of the records that follow (the export writes 175)
  bool m_vst3 = false;             // plug-in kind: false VST 2, true VST 3
  bool m_x64 = false;              // the export targeted the 64-bit build
  bool m_reserved = false;         // carried, not interpreted
  int m_componentCount = 0;        // modules inside the exported module
  DWORD m_panelColour = 0xFFFFFFFF;  // ARGB; always opaque after reading
  float m_zoom = 8.0f;             // front-panel pixels per grid unit
  int m_codeBufferSize = 500000;   // size of the executable code buffers
  int m_scriptTimeout = 8000;      // "Ruby timeout" in milliseconds
  bool m_waveTableFiles = true;    // wave tables may use their cache files
  bool m_hostMayResize = false;    // the host may resize the editor
  float m_editorWidth = 1000.0f;   // front-panel width x zoom, in pixels
  float m_editorHeight = 800.0f;   // front-panel height x zoom, in pixels
  CString m_spareText;             // a VST 2 export's plug-in id; not read by the library
  BYTE m_category = 0;             // VST 3: the sub-category index; VST 2: the export type
  CString m_pluginName;
  CString m_vendor;
  CString m_email;
  CString m_url;
  DWORD m_versionNumber = 0;       // shown as "1.%d.0.0"
  std::array<BYTE, 16> m_classId{};  // the VST 3 class id, bytes as stored
  WORD m_programCount = 0;
  WORD m_parameterCount = 0;
};

// The four bytes that begin a header.
inline constexpr char kPluginHeaderMagic[4] = {'W', 'b', 'P', 'g'};
// What ReadPluginHeader throws (as an int) for a stream that does not begin with the magic.
inline constexpr int kPluginHeaderBadMagic = 42;

// Fills the record from a loading archive. Throws the int 42 when the first four bytes are not
// "WbPg" (before anything else is read) and the archive's end-of-file exception for a record
// cut short.
void ReadPluginHeader(CArchive& ar, CPluginHeader& header);
// Writes the record into a storing archive.
void WritePluginHeader(CArchive& ar, const CPluginHeader& header);
