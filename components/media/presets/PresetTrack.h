// The automation track of the float and boolean preset parameters: their part on the sequencer.
// The track is named after the parameter, shows the parameter's value, records the value the
// parameter's input sets in the editing environment, and plays its clips by setting the value as
// the host does. It lives in the parameter's saved data (files of version 162 on); nothing of it
// is written or read with a schematic for an exported product.
#pragma once

#include "engine/Sequencer.h"

class CInstPresetBase;

namespace wb {

class CPresetTrackIO : public ISeqIO {
 public:
  // Makes the track and joins the owner's sequencer.
  CPresetTrackIO(CSynth* synth, CInstPresetBase* owner);
  ~CPresetTrackIO() override;

  bool IsNameEditable() const override { return false; }
  CString GetName() const override;
  void SetName(const CString&) override {}
  float GetDisplayValue() override;
  // Sets the owner's value as the host would; true when it changed.
  bool SetAutomationValue(float value) override;
  // The owner's input set `value` (a boolean as 1 or 0).
  void RecordValue(float value);

 private:
  CInstPresetBase* m_owner;
};

}  // namespace wb
