// What an exported product carries besides its schematic: the Ruby library files its Ruby
// components may load, the certificate file, and a program's icon. A Linux program file has no
// icon resources, so the icon travels in the archive as an entry of its own ("icon.ico", type 6,
// kept in memory) for the program's window, which takes its images from the icon resources that
// a program file of the Windows kind would hold.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"

class CArchiveWriter;

namespace wb {

// Adds the Ruby library files and then the certificate file (the CA bundle the build copies to
// x64/cert.pem), each written to the product's temporary folder at start-up:
// - all (`loadedOnly` false): every ".rb" file below the install folder's "RubyInc" and
//   "RubyBin64" ("RubyBin32" for x86) folders, named by its path below the install folder;
// - loaded only: every ".rb" file the running Ruby host has loaded that lies in one of its
//   library folders, named by its path below the first such folder in load-path order (a file
//   outside them is left out; without a running host only the certificate file is added).
// A file that cannot be opened is left out.
void EmbedRubyLibraries(CArchiveWriter& writer, bool loadedOnly, bool x64);

// The Ruby payload of an export's embed-Ruby-libraries mode: below 16 nothing, 17 only the loaded
// files, any other value all of them.
void EmbedRubyLibrariesForMode(CArchiveWriter& writer, int mode, bool x64);

// Whether the bytes are an icon file with at least one image whose directory and images lie
// inside the data.
bool IsIconFile(const std::vector<BYTE>& bytes);
// The bytes of the icon file at `path` when it is one (empty otherwise).
std::vector<BYTE> ReadIconFile(const CString& path);
// An icon file as a program's icon resources: the icon-group record (numeric name 128, language
// 1033): u16 0, u16 the file's type, u16 n + 1, then n + 1 entries of 14 bytes (byte width, byte
// height, byte colour count, byte reserved, u16 planes, u16 bit count, u32 bytes in image, u16
// icon id), and the n + 1 icon images by icon id. Entry and icon 0 repeat the first image; entry
// and icon i (1 to n) are image i - 1 of the file. False (nothing set) for bytes that are no icon
// file.
struct IconResources {
  std::vector<BYTE> group;
  std::vector<std::vector<BYTE>> icons;  // by icon id
};
bool BuildIconResources(const std::vector<BYTE>& iconFile, IconResources& resources);
// The images of an icon file as a window's icon wants them (its icon resources from id 1 on): each its width, its height and its
// ARGB pixels row by row from the top. Images stored as PNG and as 32-bit bitmaps are taken,
// others left out; empty for bytes that are no icon file.
std::vector<std::uint32_t> IconImages(const std::vector<BYTE>& bytes);
// Adds the icon file at `path` as the program's icon entry; false (nothing added) when it is no
// icon file, so the program keeps its own.
bool EmbedProgramIcon(CArchiveWriter& writer, const CString& path);

}  // namespace wb
