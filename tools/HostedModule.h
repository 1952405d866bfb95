// A module file loaded the way the plug-in holds its schematic: read into an engine's root module
// as the top module (as the editor reads a module file, so code components keep their texts),
// its wireless outputs given their stored partners, after-load pass run, and its Mono pins linked
// to the host audio components. The caller builds the audio and then announces that the
// schematic has opened (CSynth::NotifyOpened), as the plug-in does at the end of its
// construction. Shared by the commands that render or inspect a module as the host would see it.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

class CInstCustom;
class CSynth;

namespace wb::tool {

// Reads the module file at `path` (a blob or its JSON tree, tools/ModuleFile.h) into the engine's
// root module and links its pins to the host components; the caller rebuilds the audio. Throws
// std::runtime_error naming the file for a file that cannot be read or a module that does not load.
CInstCustom* LoadHostedModule(const std::string& path, CSynth& synth);
// The same for a blob in memory; `name` stands for it in the messages.
CInstCustom* LoadHostedModule(const std::vector<BYTE>& bytes, const std::string& name, CSynth& synth);

}  // namespace wb::tool
