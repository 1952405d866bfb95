#include "components/media/presets/PresetTrack.h"

#include "engine/EnginePhases.h"
#include "platform/Archive.h"

namespace wb {

void SavePresetTrack(CArchive& ar, CSynth* synth) {
  if (synth && PhasesOf(*synth).GetExportFlag()) return;
  ar << -1;                                                                       // order index
  ar << static_cast<BYTE>(1) << static_cast<BYTE>(0) << static_cast<BYTE>(0) << static_cast<BYTE>(0);  // flags
  ar << 0.0f;                                                                     // value
  ar << 0;                                                                        // clips
}

void LoadPresetTrack(CArchive& ar, int fileVersion, CSynth* synth) {
  if (synth && PhasesOf(*synth).GetExportFlag()) return;
  int order = -1;
  if (fileVersion > 163) ar >> order;
  if (fileVersion >= 163) {
    BYTE flags[4];
    ar.ReadExact(flags, 4);
  } else {
    int mute = 0;
    ar >> mute;
  }
  if (fileVersion >= 164) {
    float value = 0.0f;
    ar >> value;
  }
  int clips = 0;
  ar >> clips;
  for (int i = 0; i < clips; ++i) {
    int kind = 0, colour = 0, unit = 0, media = 0;
    CString name;
    double start = 0, length = 0, offset = 0;
    ar >> kind >> name >> colour >> start >> unit >> length >> offset >> media;
  }
}

}  // namespace wb
