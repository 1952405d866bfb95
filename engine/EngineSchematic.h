// What an engine holds of its schematic, for code that does not see the whole engine (the engine
// owns them: engine/Synth.h): the root module, the schematic's file, the base of relative file
// paths and the sequencer.
#pragma once

#include "platform/CString.h"

class CInstCustom;
class CSequencer;
class CSynth;

CInstCustom* RootModuleOf(const CSynth& engine);
const CString& SchematicPathOf(const CSynth& engine);
// The base of relative file paths (CSynth::GetFileDialogStartFolder).
CString FileDialogStartFolderOf(const CSynth& engine);
// Null only while the engine is being destroyed.
CSequencer* SequencerOf(const CSynth& engine);
