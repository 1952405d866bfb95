// A module blob read into an engine of its own, as the editor holds a module it exports: the
// exported-schematic writers take the engine's font and bitmap tables and save the module in the
// engine's export-save state. The module goes before its engine.
#pragma once

#include <memory>
#include <span>

#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/ModuleBlob.h"

namespace wb::test {

struct EngineModule {
  explicit EngineModule(std::span<const BYTE> blob)
      : module(wb::ReadModuleBlob(blob, &engine, nullptr, engine.GetRootModule())) {}
  CSynth engine{false};
  std::unique_ptr<CInstCustom> module;
};

}  // namespace wb::test
