// CWirelessOutputs: the wireless outputs of the schematic (borrowed), in the order they joined,
// with the passes that link them to their wireless inputs.
//
// The engine owns one; code reaches it with WirelessOutputsOf(engine).
#pragma once

#include <vector>

#include "engine/EngineService.h"

class CInstWirelessOut;
class CSynth;

class CWirelessOutputs : private CEngineService {
 public:
  using CEngineService::CEngineService;  // the owner: its phases

  // Appends the output; outside the reading of an embedded schematic not a second time.
  void Add(CInstWirelessOut* output);
  // Removes the first occurrence; nothing when absent.
  void Remove(CInstWirelessOut* output);
  // After a load: every output restores its stored partners (or searches), in list order.
  void ResolveLinks();
  // Relinks every output, in list order, under the global engine mutex.
  void RelinkAll();
  const std::vector<CInstWirelessOut*>& GetAll() const { return m_outputs; }

 private:
  std::vector<CInstWirelessOut*> m_outputs;
};

CWirelessOutputs& WirelessOutputsOf(CSynth& engine);
