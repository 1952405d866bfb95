// CInstStreamRateKind: the base of the stream kinds whose host data follows the engine's sample
// rate (the pitch-to-frequency kinds, Dezip and Float Dezip). While registered the component
// listens for rate changes; it takes its data again when registered, after a load and on every
// change of the rate.
#pragma once

#include "components/generic/InstListening.h"
#include "components/stream/InstStreamKind.h"

class CInstStreamRateKind : public wb::CInstListening<ISampleRateListener, CInstStreamKind> {
 public:
  using CInstListening::CInstListening;

  void AfterLoad() override;
  void Register(CInst* component) override;
  void OnSampleRate() override { FollowRate(); }

 protected:
  // Writes what depends on the sample rate.
  virtual void FollowRate() = 0;
  // Writes all the host data (after a load and when registered); by default what FollowRate does.
  virtual void Refresh() { FollowRate(); }
};
