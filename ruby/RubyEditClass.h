// The script classes of a Ruby component's own object: RubyEdit (the component as its script
// sees it: values to its inputs and outputs, scheduled methods, watches, its time-out, the state
// it saves), RubyEditConnector (a connector named by index and label) and CustomModule (the
// component's parent module). Every native method finds its component through the host
// (CRubyInterpreter::GetScriptComponent) and acts on the rest of the system only through timed
// events collected in the host's pending lists. Ruby thread only.
#pragma once

#include "platform/CString.h"
#include "ruby/RubyValue.h"

class IRubyScriptOwner;

namespace wb {
// Defines RubyEdit (native methods, their global-function twins and the part written in Ruby),
// RubyEditConnector with the String comparisons that match connectors by label, and
// CustomModule; stores the class handles of RubyEdit and RubyEditConnector in the host.
void DefineRubyEditClasses();
// The script object of a component: a RubyEdit object wrapping the owner. When the collector
// frees it, the owner hears of it (ScriptObjectFreed).
RubyValue NewRubyEditObject(IRubyScriptOwner* owner);
// The object no longer stands for its component (the component is gone).
void DetachRubyEditObject(RubyValue object);
// A new RubyEditConnector (index, label).
RubyValue NewRubyEditConnector(int index, const CString& label);
}  // namespace wb
