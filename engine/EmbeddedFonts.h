// The font files a schematic embeds: the components that name them (the font-embed component)
// answer IFontFileSource, and the engine fills its font table (engine/FontTable.h) from them.
#pragma once

#include <vector>

#include "platform/CString.h"

class CSynth;

class IFontFileSource {
 public:
  // The files it names, as the file system opens them.
  virtual std::vector<CString> GetFontFiles() = 0;
  // After each rebuild of the table: whether it names at least one file and every one is in it.
  virtual void SetLoaded(bool loaded) = 0;

 protected:
  ~IFontFileSource() = default;
};

// In the editing environment (run mode 0) only: clears the engine's font table and fills it again,
// keeping the bytes for export, from the files that each font-file source of the schematic names
// (depth first from the root; `leaving` and those taken out of the schematic are left out). A file
// named twice
// (compared trimmed, in lower case) is added once and counts as loaded for both. Once the table is
// complete each source is told whether all of its files are in it; then the listeners of engine
// event 1. Elsewhere, while the engine closes, and inside a rebuild (a source's answer leading
// back to a reload), nothing.
void RebuildEmbeddedFonts(CSynth& engine, const IFontFileSource* leaving = nullptr);
