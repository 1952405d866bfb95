// A module file loaded the way the plug-in holds its schematic: read into an engine's root module
// as the top module (as the editor reads a module file, so code components keep their texts),
// its wireless outputs given their stored partners, after-load pass run, and its Mono pins linked
// to the host audio components. The caller builds the audio and then announces that the
// schematic has opened (CSynth::NotifyOpened), as the plug-in does at the end of its
// construction. Shared by the commands that render or inspect a module as the host would see it.
// `wirebench edit` reads its file into the root module the same way, without the host links.
#pragma once

#include <memory>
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

// A module that its parent's contents list, deleted by being taken out of that list first.
struct DeleteFromParent {
  void operator()(CInstCustom* module) const;
};
using ModuleInRoot = std::unique_ptr<CInstCustom, DeleteFromParent>;

// Reads the module blob at `path` into the engine's root module as the editing environment opens
// a file: the root module holds it, so what searches the tree from the root finds it. The caller
// runs the after-load steps; nothing is linked to the host. Throws as LoadHostedModule. With
// `headerTypeId`, the blob header's type id is put there.
ModuleInRoot LoadModuleIntoRoot(const std::string& path, CSynth& synth, WORD* headerTypeId = nullptr);

}  // namespace wb::tool
