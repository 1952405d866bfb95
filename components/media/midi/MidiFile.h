// Standard MIDI files (formats 0 and 1, plain or in a RIFF "RMID" wrapper) read into and written
// from one CMidiBuffer per track, with times in beats (tempo events are kept as entries and do
// not change times). System-exclusive and meta events carry the variable-length lengths of the
// file format; in a buffer a system-exclusive event is its status followed by the bytes of the
// event as they were stored (usually ending with 0xF7), a meta event is 0xFF, its type, its length
// as one byte (at most 255) and all its data bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "components/media/midi/MidiBuffer.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

struct CMidiFileData {
  bool m_headerSeen = false;
  WORD m_format = 0;
  WORD m_trackCount = 0;  // as the header says
  WORD m_division = 0;    // as the header says
  double m_beatsPerTick = 0;
  std::vector<CString> m_trackNames;                 // one per track chunk read
  std::vector<std::unique_ptr<CMidiBuffer>> m_tracks;  // one per track chunk read
};

// The file at `path`; null when it is missing, unreadable or not a MIDI file.
std::unique_ptr<CMidiFileData> ReadMidiFile(const CString& path);
// The chunks of a Standard MIDI file in memory; null when they do not form one (a header, at
// least one track) or a chunk or event is malformed.
std::unique_ptr<CMidiFileData> ParseStandardMidiFile(const BYTE* bytes, size_t length);
// Adds one track from the body of a "MTrk" chunk; false when the body is malformed.
bool ParseMidiTrack(CMidiFileData& file, const BYTE* bytes, size_t length);
// Writes the header's format, track count and division and one track chunk per track index
// (empty past the buffers held). Event times are rounded to whole ticks and the deltas are the
// differences of those ticks. The file appears whole or not at all: it is written beside its
// destination and renamed over it. False when it cannot be created or a delta does not fit the
// format (2^28 ticks or more); a write error throws CFileException.
bool WriteMidiFile(const CString& path, const CMidiFileData& file);
// The file's bytes as WriteMidiFile writes them; false when a delta does not fit.
bool BuildMidiFile(const CMidiFileData& file, std::vector<BYTE>& out);
