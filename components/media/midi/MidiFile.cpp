#include "components/media/midi/MidiFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/Exceptions.h"
#include "platform/ReplacingFile.h"

namespace {

DWORD BigEndian32(const BYTE* p) {
  return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | DWORD(p[3]);
}
WORD BigEndian16(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }

// A variable-length quantity of at most four bytes at `pos`; false when the data ends inside it
// or a fourth byte still says that more follow.
bool ReadQuantity(const BYTE* bytes, size_t length, size_t& pos, DWORD& value) {
  value = 0;
  for (int i = 0; i < 4; ++i) {
    if (pos >= length) return false;
    const BYTE b = bytes[pos++];
    value = (value << 7) | (b & 0x7F);
    if (!(b & 0x80)) return true;
  }
  return false;
}

constexpr DWORD kLargestQuantity = 0x0FFFFFFF;

void WriteQuantity(std::vector<BYTE>& out, DWORD value) {
  BYTE groups[4];
  int n = 0;
  do {
    groups[n++] = static_cast<BYTE>(value & 0x7F);
    value >>= 7;
  } while (value && n < 4);
  while (n > 1) out.push_back(static_cast<BYTE>(groups[--n] | 0x80));
  out.push_back(groups[0]);
}

void Put32(std::vector<BYTE>& out, DWORD v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<BYTE>(v >> shift));
}
void Put16(std::vector<BYTE>& out, WORD v) {
  out.push_back(static_cast<BYTE>(v >> 8));
  out.push_back(static_cast<BYTE>(v));
}

// A message that owns a copy of `count` bytes as they are, whatever its status says.
CMidiMessage* TakeBytes(const std::vector<BYTE>& bytes) {
  BYTE* copy = new BYTE[bytes.size()];
  std::memcpy(copy, bytes.data(), bytes.size());
  return new CMidiMessage(copy, static_cast<DWORD>(bytes.size()), false);
}

// The bytes of one event as the file stores it; false when the message cannot stand in a file.
bool EncodeEvent(const CMidiMessage& m, std::vector<BYTE>& out) {
  const BYTE* d = m.GetData();
  const DWORD n = static_cast<DWORD>(m.GetLength());
  const BYTE status = m.GetStatus();
  if (status == MidiStatus::Meta) {
    if (n < 3) return false;  // a one-byte system reset has no place in a file
    out.push_back(0xFF);
    out.push_back(d[1]);
    WriteQuantity(out, std::min<DWORD>(n - 3, kLargestQuantity));
    out.insert(out.end(), d + 3, d + n);
  } else if (status == MidiStatus::SysEx || status == MidiStatus::SysExEnd) {
    out.push_back(status);
    WriteQuantity(out, std::min<DWORD>(n - 1, kLargestQuantity));
    out.insert(out.end(), d + 1, d + n);
  } else {
    out.insert(out.end(), d, d + n);
  }
  return true;
}

}  // namespace

std::unique_ptr<CMidiFileData> ReadMidiFile(const CString& path) {
  std::ifstream in(path.GetString(), std::ios::binary);
  if (!in) return nullptr;
  std::vector<BYTE> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || data.empty()) return nullptr;
  const BYTE* start = data.data();
  size_t length = data.size();
  if (length > 7 && std::memcmp(start, "RIFF", 4) == 0) {
    if (length < 20 || std::memcmp(start + 8, "RMIDdata", 8) != 0) return nullptr;
    const DWORD declared = DWORD(start[16]) | (DWORD(start[17]) << 8) | (DWORD(start[18]) << 16) | (DWORD(start[19]) << 24);
    if (declared > length - 20) return nullptr;  // the wrapper claims more than the file holds
    start += 20;
    length = declared;
  }
  return ParseStandardMidiFile(start, length);
}

std::unique_ptr<CMidiFileData> ParseStandardMidiFile(const BYTE* bytes, size_t length) {
  auto file = std::make_unique<CMidiFileData>();
  size_t pos = 0;
  // The tracks the header declares are read; whatever follows the last of them (padding, junk, a
  // chunk whose size runs past the end) is no part of the file.
  while (length - pos >= 8 && !(file->m_headerSeen && file->m_tracks.size() >= file->m_trackCount)) {
    const BYTE* id = bytes + pos;
    const DWORD size = BigEndian32(bytes + pos + 4);
    if (size > length - pos - 8) return nullptr;
    const BYTE* body = bytes + pos + 8;
    // A second header chunk is no part of the file: the first one's division timed the tracks.
    if (std::memcmp(id, "MThd", 4) == 0 && !file->m_headerSeen) {
      if (size < 6) return nullptr;
      file->m_format = BigEndian16(body);
      file->m_trackCount = BigEndian16(body + 2);
      file->m_division = BigEndian16(body + 4);
      if (file->m_division & 0x8000) {
        const int framesPerSecond = -static_cast<signed char>(body[4]);
        const int ticksPerFrame = body[5];
        const double ticksPerBeat = std::abs(framesPerSecond) * ticksPerFrame * 0.5;
        file->m_beatsPerTick = ticksPerBeat > 0 ? 1.0 / ticksPerBeat : 0;
      } else {
        file->m_beatsPerTick = file->m_division ? 1.0 / file->m_division : 0;
      }
      file->m_headerSeen = true;
    } else if (std::memcmp(id, "MTrk", 4) == 0) {
      if (!ParseMidiTrack(*file, body, size)) return nullptr;
    }
    pos += 8 + size_t(size);
  }
  if (!file->m_headerSeen || file->m_trackCount == 0 || file->m_tracks.empty()) return nullptr;
  return file;
}

bool ParseMidiTrack(CMidiFileData& file, const BYTE* bytes, size_t length) {
  if (!file.m_headerSeen) return false;
  file.m_trackNames.emplace_back();
  file.m_tracks.push_back(std::make_unique<CMidiBuffer>());
  CMidiBuffer& track = *file.m_tracks.back();
  CString& name = file.m_trackNames.back();
  // Ticks are summed exactly and turned into beats once, so that long tracks do not drift.
  unsigned long long ticks = 0;
  BYTE runningStatus = 0;  // the last channel message's status; sysex and meta events leave it
  size_t pos = 0;
  std::vector<BYTE> event;
  while (pos < length) {
    DWORD delta = 0;
    if (!ReadQuantity(bytes, length, pos, delta)) return false;
    if (pos >= length) break;
    ticks += delta;
    BYTE status = bytes[pos];
    if (status < 0x80) {
      if (!runningStatus) return false;
      status = runningStatus;
    } else {
      ++pos;
    }
    event.assign(1, status);
    if (status == MidiStatus::Meta || status == MidiStatus::SysEx || status == MidiStatus::SysExEnd) {
      BYTE type = 0;
      if (status == MidiStatus::Meta) {
        if (pos >= length) return false;
        type = bytes[pos++];
      }
      DWORD size = 0;
      if (!ReadQuantity(bytes, length, pos, size)) return false;
      const size_t take = std::min<size_t>(size, length - pos);
      if (status == MidiStatus::Meta) {
        event.push_back(type);
        event.push_back(static_cast<BYTE>(std::min<size_t>(take, 255)));
      }
      event.insert(event.end(), bytes + pos, bytes + pos + take);
      pos += take;
    } else {
      const DWORD need = MidiMessageLength(&status, 1);
      if (need == 0) return false;
      const size_t take = std::min<size_t>(need - 1, length - pos);
      event.insert(event.end(), bytes + pos, bytes + pos + take);
      event.resize(need, 0);
      pos += take;
      if (status < 0xF0) runningStatus = status;
    }
    CMidiMessage* message = TakeBytes(event);
    if (status == MidiStatus::Meta && event[1] == 0x03) name = message->GetMetaText();
    track.AddEntry(new CMidiBuffer::CEntry(static_cast<double>(ticks) * file.m_beatsPerTick, message));
  }
  track.CloseOpenNotes(track.GetLength());
  return true;
}

bool BuildMidiFile(const CMidiFileData& file, std::vector<BYTE>& out) {
  out.clear();
  out.insert(out.end(), {'M', 'T', 'h', 'd'});
  Put32(out, 6);
  Put16(out, file.m_format);
  Put16(out, file.m_trackCount);
  Put16(out, file.m_division);
  std::vector<BYTE> body;
  for (size_t i = 0; i < file.m_trackCount; ++i) {
    body.clear();
    if (i < file.m_tracks.size() && file.m_tracks[i]) {
      // Each time becomes a whole tick first; the deltas are differences of whole ticks, so no
      // rounding error adds up along the track.
      long long previous = 0;
      for (const CMidiBuffer::CEntry* e : file.m_tracks[i]->GetEntries()) {
        if (!e->m_message || e->m_message->IsEmpty()) continue;
        const double exact = file.m_beatsPerTick > 0 ? e->m_time / file.m_beatsPerTick : 0;
        const long long tick = std::max(previous, static_cast<long long>(std::llround(std::max(0.0, exact))));
        if (tick - previous > kLargestQuantity) return false;
        const size_t mark = body.size();
        WriteQuantity(body, static_cast<DWORD>(tick - previous));
        if (!EncodeEvent(*e->m_message, body)) {
          body.resize(mark);
          continue;
        }
        previous = tick;
      }
    }
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    Put32(out, static_cast<DWORD>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
  }
  return true;
}

bool WriteMidiFile(const CString& path, const CMidiFileData& file) {
  std::vector<BYTE> bytes;
  if (!BuildMidiFile(file, bytes)) return false;
  CReplacingFile out;
  if (!out.Open(path.GetString()) || !out.Write(bytes.data(), bytes.size()) || !out.Commit())
    throw CFileException(CFileException::CauseFromErrno(out.LastError()), out.LastError(), path);
  return true;
}
