// Loading a module file into an engine as the plug-in's top module.
#include "tools/HostedModule.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/EnginePhases.h"
#include "engine/WirelessOutputs.h"
#include "engine/EngineSchematic.h"
#include "engine/HostLink.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "tools/ModuleFile.h"

namespace wb::tool {

namespace {

// The engine's loading phase for the life of the object, restored on every way out.
class LoadingPhase {
 public:
  explicit LoadingPhase(CSynth& synth) : m_synth(synth) {
    PhasesOf(m_synth).SetLoading(true);
    PhasesOf(m_synth).SetCollectingAfterLoad(true);
  }
  ~LoadingPhase() {
    PhasesOf(m_synth).SetLoading(false);
    PhasesOf(m_synth).SetCollectingAfterLoad(false);
  }
  LoadingPhase(const LoadingPhase&) = delete;
  LoadingPhase& operator=(const LoadingPhase&) = delete;

 private:
  CSynth& m_synth;
};

// The blob read as a child of the engine's root module and added to its contents.
CInstCustom* ReadIntoRoot(const std::vector<BYTE>& bytes, const std::string& path, CSynth& synth,
                          WORD* headerTypeId = nullptr) {
  CInstCustom* root = RootModuleOf(synth);
  std::unique_ptr<CInstCustom> top;
  try {
    LoadingPhase phase(synth);
    top = ReadNamedModuleBlob(bytes, path, &synth, headerTypeId, root);
  } catch (...) {
    // What a failed load queued for after the load goes with it.
    PhasesOf(synth).ClearAfterLoadQueue();
    throw;
  }
  root->GetContents()->AddComponent(top.get());
  return top.release();
}

}  // namespace

void DeleteFromParent::operator()(CInstCustom* module) const {
  if (CInstCustom* parent = module->GetParent()) std::erase(parent->GetContents()->GetComponents(), module);
  delete module;
}

ModuleInRoot LoadModuleIntoRoot(const std::string& path, CSynth& synth, WORD* headerTypeId) {
  return ModuleInRoot(ReadIntoRoot(ReadModuleFile(path), path, synth, headerTypeId));
}

CInstCustom* LoadHostedModule(const std::string& path, CSynth& synth) {
  return LoadHostedModule(ReadModuleFile(path), path, synth);
}

CInstCustom* LoadHostedModule(const std::vector<BYTE>& bytes, const std::string& path, CSynth& synth) {
  CInstCustom* module = ReadIntoRoot(bytes, path, synth);
  // As the plug-in after reading its schematic: the wireless outputs take their stored partners.
  WirelessOutputsOf(synth).ResolveLinks();
  PhasesOf(synth).RunQueuedAfterLoad();
  HostLinkOf(synth).LinkTopModuleToHost(module);
  return module;
}

}  // namespace wb::tool
