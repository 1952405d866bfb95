/*
 * Keeps timed MIDI entries in a sorted set and links note-offs to the note-ons they end. AddEntry
 * and CloseOpenNotes make those links from the list of pending note-ons, and the sort order reads
 * them, so a note-off needs its partner before Insert places it. The set owns the entries; the
 * pending list only points at them.
 */
#include "components/media/midi/MidiBuffer.h"

#include <algorithm>

namespace {

bool IsNoteOn(const CMidiMessage& m) { return m.GetKind() == MidiStatus::NoteOn && m.GetLength() >= 3 && m.GetByte(2) > 0; }

// A note-on with velocity 0, or one too short to carry a velocity, counts as a note-off.
bool IsNoteOff(const CMidiMessage& m) {
  return m.GetKind() == MidiStatus::NoteOff || (m.GetKind() == MidiStatus::NoteOn && (m.GetLength() < 3 || m.GetByte(2) == 0));
}

// The entry's rank among the entries of its instant, highest first: twice its message kind, and
// one more for a note-off whose note-on lies earlier, which so ends its note before the note-ons
// of the instant start theirs (a note struck again on the tick that releases it keeps sounding). A
// note-off paired at its own instant (a note of no length) stays after the note-on it ends.
int RankOf(const CMidiBuffer::CEntry* e) {
  if (!e->m_message) return 0;
  const int rank = 2 * e->m_message->GetKind();
  const bool endsEarlierNote = e->m_partner && e->m_partner->m_time < e->m_time && IsNoteOff(*e->m_message);
  // With kinds 0x90 and 0x80 this is 289, just above a note-on's 288; any other 0x80 note-off gets
  // 256.
  return endsEarlierNote ? 2 * MidiStatus::NoteOn + 1 : rank;
}

}  // namespace

bool CMidiBuffer::EntryOrder::operator()(const CEntry* a, const CEntry* b) const {
  if (a->m_time != b->m_time) return a->m_time < b->m_time;
  if (a->m_message && b->m_message) return RankOf(a) > RankOf(b);
  return false;
}

CMidiBuffer::CMidiBuffer(const std::vector<const CMidiBuffer*>& sources, const Filter& filter) {
  // Tested up front so that an empty filter throws even when no source holds an entry.
  if (!filter) throw std::bad_function_call();
  for (const CMidiBuffer* source : sources) {
    if (!source) continue;
    m_length = std::max(m_length, source->m_length);
    for (const CEntry* e : source->m_entries)
      if (e->m_message && filter(*e)) AddEntry(new CEntry(e->m_time, new CMidiMessage(*e->m_message)));
  }
  CloseOpenNotes(m_length);
}

CMidiBuffer::~CMidiBuffer() {
  for (CEntry* e : m_entries) e->m_partner = nullptr;
  for (CEntry* e : m_entries) delete e;
}

void CMidiBuffer::Insert(CEntry* entry) { m_entries.insert(entry); }

bool CMidiBuffer::AddEntry(CEntry* entry) {
  if (!entry) return false;
  if (!entry->m_message) {
    delete entry;
    return false;
  }
  const CMidiMessage& m = *entry->m_message;
  if (IsNoteOn(m)) {
    const BYTE note = static_cast<BYTE>(m.GetByte(1));
    m_lowestNote = std::min(m_lowestNote, note);
    m_highestNote = std::max(m_highestNote, note);
    m_pending.push_back(entry);
  } else if (IsNoteOff(m)) {
    // Searches from the oldest strike: note 60 struck at 0 and 1, then released at 2 and 3, pairs
    // 0 with 2 and 1 with 3.
    const auto match = std::find_if(m_pending.begin(), m_pending.end(), [&](const CEntry* on) {
      return (on->m_message->GetStatus() & 0x0F) == (m.GetStatus() & 0x0F) && on->m_message->GetByte(1) == m.GetByte(1);
    });
    if (match == m_pending.end()) {
      delete entry;
      return false;
    }
    (*match)->m_partner = entry;
    // Set before Insert because the rank depends on it. The note-on is already in the set, but its
    // own rank ignores its partner, so linking it leaves the order intact.
    entry->m_partner = *match;
    m_pending.erase(match);
  }
  Insert(entry);
  m_length = std::max(m_length, entry->m_time);
  return true;
}

void CMidiBuffer::CloseOpenNotes(double time) {
  for (CEntry* on : m_pending) {
    auto* off = new CEntry(time, new CMidiMessage(static_cast<BYTE>(MidiStatus::NoteOff | (on->m_message->GetStatus() & 0x0F)),
                                                  on->m_message->GetByte(1), 0));
    off->m_partner = on;
    on->m_partner = off;
    Insert(off);
    m_length = std::max(m_length, time);
  }
  m_pending.clear();
}

bool CMidiBuffer::SetLength(double time) {
  if (time == m_length) return false;
  // Time is the first sort key, so the last entry is the latest; a length equal to its time
  // passes.
  if (!m_entries.empty() && time < (*m_entries.rbegin())->m_time) return false;
  m_length = time;
  return true;
}

CMidiBuffer::NoteRect CMidiBuffer::GetNoteRect(const CEntry& e) const {
  NoteRect r;
  if (!(m_length > 0) || m_lowestNote > m_highestNote || !e.m_message || !IsNoteOn(*e.m_message) || !e.m_partner ||
      !e.m_partner->m_message || !(e.m_time < e.m_partner->m_time))
    return r;
  const double x0 = std::clamp(e.m_time / m_length, 0.0, 1.0);
  const double x1 = std::clamp(e.m_partner->m_time / m_length, 0.0, 1.0);
  int rows = m_highestNote - m_lowestNote + 1;
  // Centres a narrow range in ten rows. Notes 60 to 63 make 4 rows and a pad of 3, so note 60 gets
  // row 0.3 and y 0.6.
  const int pad = rows < 10 ? (10 - rows) / 2 : 0;
  rows = std::max(rows, 10);
  const double h = 1.0 / rows;
  const double row = std::clamp((e.m_message->GetByte(1) - (m_lowestNote - pad)) * h, 0.0, 1.0);
  r.x = static_cast<float>(x0);
  r.y = static_cast<float>(1.0 - (row + h));
  r.width = static_cast<float>(x1 - x0);
  r.height = static_cast<float>(h);
  return r;
}
