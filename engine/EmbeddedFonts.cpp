// Filling the engine's font table from the schematic's font-embed components.
#include "engine/EmbeddedFonts.h"

#include <algorithm>

#include "catalogue/TypeIdNames.h"
#include "engine/EnginePhases.h"
#include "engine/FontTable.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "platform/RunMode.h"

namespace {
// The engine whose table is being rebuilt: a rebuild inside it is dropped.
thread_local const CSynth* g_rebuilding = nullptr;
}  // namespace

void RebuildEmbeddedFonts(CSynth& engine, const IFontFileSource* leaving) {
  if (RunMode() != 0 || g_rebuilding == &engine || engine.Phases().IsClosing()) return;
  CInstCustom* root = engine.GetRootModule();
  std::vector<CInst*> components;
  if (root) root->GetContents()->FindAllByType(components, TypeIds::FontEmbed);
  const CSynth* outer = g_rebuilding;
  g_rebuilding = &engine;
  CFontTable& table = engine.GetFontTable();
  table.Clear();
  std::vector<CString> added;  // trimmed, in lower case
  std::vector<std::pair<IFontFileSource*, bool>> told;
  for (CInst* component : components) {
    auto* source = dynamic_cast<IFontFileSource*>(component);
    if (!source || source == leaving || component->IsRemoved(true)) continue;
    const std::vector<CString> files = source->GetFontFiles();
    bool loaded = !files.empty();
    for (const CString& file : files) {
      CString key = file;
      key.Trim();
      key.MakeLower();
      if (std::find(added.begin(), added.end(), key) != added.end()) continue;
      if (table.AddFontFile(file, true))
        added.push_back(key);
      else
        loaded = false;
    }
    told.emplace_back(source, loaded);
  }
  // Told after the table is complete: what a source's answer sets off sees every font.
  for (const auto& [source, loaded] : told) source->SetLoaded(loaded);
  g_rebuilding = outer;
  engine.NotifySynthListeners(1);
}
