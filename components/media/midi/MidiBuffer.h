// CMidiBuffer: a time-ordered store of MIDI events (times in beats from the buffer's start), the
// stuff of the sequencer's MIDI media and of MIDI files. Note-ons are paired with their note-offs
// as they are added (a note-off pairs with the oldest pending note-on of its channel and note; a
// note-off that finds none is dropped), and the buffer keeps its length and the lowest and
// highest note it ever held. At one instant entries are ordered by message kind, highest first
// (meta, system exclusive, pitch bend ... note-on, note-off), equal ones in the order added; a
// note-off whose note-on lies earlier comes just before the instant's note-ons.
#pragma once

#include <functional>
#include <set>
#include <vector>

#include "model/values/MidiMessage.h"
#include "platform/WinTypes.h"

class CMidiBuffer {
 public:
  struct CEntry {
    // The entry owns the message (null for none).
    CEntry(double time, CMidiMessage* message) : m_time(time), m_message(message) {}
    CEntry(const CEntry&) = delete;
    CEntry& operator=(const CEntry&) = delete;
    ~CEntry() { delete m_message; }

    double m_time;
    CMidiMessage* m_message;
    CEntry* m_partner = nullptr;  // a note-on's note-off and the other way round
  };
  struct EntryOrder {
    bool operator()(const CEntry* a, const CEntry* b) const;
  };
  using Entries = std::multiset<CEntry*, EntryOrder>;
  using Filter = std::function<bool(const CEntry&)>;

  struct NoteRect {
    float x = 0, y = 0, width = 0, height = 0;
  };

  CMidiBuffer() = default;
  // Merges copies of the entries of every non-null source that `filter` keeps (an empty filter
  // throws std::bad_function_call), pairing notes anew; the length is the longest source's and
  // note-ons left open are closed there.
  CMidiBuffer(const std::vector<const CMidiBuffer*>& sources, const Filter& filter);
  CMidiBuffer(const CMidiBuffer&) = delete;
  CMidiBuffer& operator=(const CMidiBuffer&) = delete;
  ~CMidiBuffer();

  // Takes the entry and adds it by the pairing rules (the entry is freed when it is not added).
  // True when it was added.
  bool AddEntry(CEntry* entry);
  // Puts the entry at its place in the order: no pairing, no change of length.
  void Insert(CEntry* entry);
  // Closes every pending note-on with a note-off at `time`.
  void CloseOpenNotes(double time);
  // False when `time` is the length already or lies before the last entry.
  bool SetLength(double time);
  // Where a paired note-on lies in the unit square (y from the top) for drawing; all zero for
  // anything else.
  NoteRect GetNoteRect(const CEntry& entry) const;

  const Entries& GetEntries() const { return m_entries; }
  BYTE GetLowestNote() const { return m_lowestNote; }
  BYTE GetHighestNote() const { return m_highestNote; }
  double GetLength() const { return m_length; }
  size_t GetPendingCount() const { return m_pending.size(); }

 private:
  Entries m_entries;
  BYTE m_lowestNote = 127;
  BYTE m_highestNote = 0;
  std::vector<CEntry*> m_pending;
  double m_length = 0;
};
