// The automation track record that the float and boolean preset parameters keep in their saved
// data (files of version 162 on). There is no sequencer yet: a track saves itself empty (flags,
// value, no clips) and a track read from a file is read past.
// LATER(sequencer): the components own a real automation track through the sequencer interface.
#pragma once

class CArchive;
class CSynth;

namespace wb {
// Nothing while the engine writes a schematic for an export; else order index -1 and an empty
// track.
void SavePresetTrack(CArchive& ar, CSynth* synth);
// Nothing while the engine reads an exported schematic (which holds no track); else the order
// index (after version 163) and the track record, its clips read past.
void LoadPresetTrack(CArchive& ar, int fileVersion, CSynth* synth);
}  // namespace wb
