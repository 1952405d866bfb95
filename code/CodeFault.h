// Faults inside compiled code.
//
// Compiled code is written by users and runs on the host's audio thread, so a faulting
// instruction (a wild read, an integer division by zero) must not take the host down. Every call
// into compiled code runs inside the platform's fault guard; a fault ends the call, and
// ReportCodeException records it in the one process-wide record: the buffer that was called and
// the faulting instruction. In the editing environment (run mode 0) the callers then skip
// compiled code until the record is cleared (starting a device stream clears it); in the other
// run modes each call runs again. The engine turns the record into its crash message on the UI
// thread (CSynth::ReportCodeCrash); the faulting thread only records.
#pragma once

#include "platform/ExecMemory.h"
#include "platform/FaultGuard.h"

struct CodeFaultRecord {
  const void* codeBase = nullptr;  // the executable buffer whose call faulted
  int codeSize = 0;                // its size in bytes
  const void* faultAddress = nullptr;  // the faulting instruction; null: no fault recorded
};

// Fills the record and writes "Assembler Exception at 0x%p\r\n" to the debug output; returns 1,
// the verdict that lets the guarded call end.
int ReportCodeException(const void* codeBase, int codeSize, const wb::GuardedFault& fault);
// A copy of the record.
CodeFaultRecord GetCodeFaultRecord();
void ClearCodeFault();

namespace wb {

// Whether a fault is recorded (read without a lock by the render loops).
bool HasCodeFault();
// Whether compiled code may be called now: always outside the editing environment; there only
// while no fault is recorded.
bool CodeMayRun();

// Calls a code buffer once with (counter, data block) inside the fault guard; a fault is
// recorded against [codeBase, codeBase + codeSize) and the call counts as done. False when it
// faulted.
bool CallCodeGuarded(CodeEntry entry, int counter, void* dataBlock, const void* codeBase, int codeSize);

}  // namespace wb
