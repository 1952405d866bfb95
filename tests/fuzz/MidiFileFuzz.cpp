// The Standard MIDI file reader: any bytes parse or are refused; a file that parses is written,
// the written bytes parse again and write the same bytes (unless a delta grew past what a file
// can hold once unpaired note-offs were dropped).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "components/media/midi/MidiFile.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::unique_ptr<CMidiFileData> file = ParseStandardMidiFile(data, size);
  if (!file) return 0;
  std::vector<BYTE> written;
  if (!BuildMidiFile(*file, written)) return 0;
  const std::unique_ptr<CMidiFileData> again = ParseStandardMidiFile(written.data(), written.size());
  if (!again) wb::fuzz::Broken("a written MIDI file does not parse");
  std::vector<BYTE> rewritten;
  if (!BuildMidiFile(*again, rewritten)) wb::fuzz::Broken("a reread MIDI file does not write");
  wb::fuzz::ExpectSameBytes(written, rewritten, "a reread MIDI file writes other bytes");
  return 0;
}
