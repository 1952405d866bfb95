// CInst: the base class of every component of a schematic. It owns the component's input and
// output connectors, carries its position, label and descriptor (the CPrimitiveSymbol of its type
// id), reads and writes the common component record, and defines the virtual operations through
// which the editor, the engine, modules and other components talk to it. The operations are
// listed once, in slot order, in InstOperations.def; CInst gives each its neutral default and
// every component kind overrides what it needs.
#pragma once

#include <vector>

#include "model/InstOperations.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CPrimitiveSymbol;

class CInst {
 public:
  // Looks the descriptor up by type id and, unless the type is the module (TypeIds::Custom),
  // creates the output and then the input connectors from its pins. The engine defaults to the
  // parent's.
  CInst(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine = nullptr);
  CInst(const CInst&) = delete;
  CInst& operator=(const CInst&) = delete;

  // Slot 0.
  virtual ~CInst();

  // Slots 1 to 185.
#define WB_INST_OP(Group, Impl, Ret, Name, Params, Args, Index, Neutral) \
  virtual Ret Name WB_INST_FULL_PARAMS(Index, Params);
#include "model/InstOperations.def"
#undef WB_INST_OP

  // --- non-virtual operations ---
  // The next trigger id: the engine's counter incremented, or without engine a process-wide
  // counter (the first id is 0). Safe from any thread.
  DWORD NewTriggerId();
  CConnectorIn* GetInput(int i) const;
  CConnectorOut* GetOutput(int i) const;
  // The value input i gives now, its links' answers combined as the input combines them;
  // `unlinked` when the input has no link or does not exist. The one way a kind reads its inputs.
  bool InBool(int i, DWORD triggerId, bool unlinked = false) const;
  int InInt(int i, DWORD triggerId, int unlinked = 0) const;
  float InFloat(int i, DWORD triggerId, float unlinked = 0.0f) const;
  CString InString(int i, DWORD triggerId, const CString& unlinked = CString()) const;
  int GetInputCount() const { return static_cast<int>(m_inputs.size()); }
  int GetOutputCount() const { return static_cast<int>(m_outputs.size()); }
  const std::vector<CConnectorIn*>& GetInputs() const { return m_inputs; }
  const std::vector<CConnectorOut*>& GetOutputs() const { return m_outputs; }
  // While the engine collects them (during a load), appends the component to its after-load queue.
  void QueueForAfterLoad();
  void AddToParentRegisterList();
  void RemoveFromParentRegisterList();
  // The editor's connector edits: a connector put in at a position of its side (appended beyond
  // it), taken out (the caller owns it then; null outside the side), or two swapped. Nothing is
  // renumbered and no notice is given.
  void InsertInputAt(int position, CConnectorIn* connector);
  void InsertOutputAt(int position, CConnectorOut* connector);
  CConnectorIn* TakeInputAt(int position);
  CConnectorOut* TakeOutputAt(int position);
  void SwapConnectors(bool inputs, int a, int b);
  // Undoable deletion: out of the schematic with the links detached at their far ends, and back.
  void RemoveFromSchematic();
  void ReturnToSchematic();
  // Locked: taken out of the schematic (the removed flag of IsRemoved, the same question), or,
  // asking the parents, inside a module that is; never outside run mode 0. A locked component
  // queues no redraws and answers no engine events: it lives on only for undo.
  bool IsLocked(bool askParents) { return IsRemoved(askParents); }
  static void RegisterIfPresent(CInst* component);
  static void UnregisterIfPresent(CInst* component);
  bool IsSynthClosing() const;
  bool IsInTriggerFanOut() const;
  // Applies the data (taking it over) as one undoable Change Data step of the editor.
  void PushDataChangeUndo(CStateData* data);
  // GetData of a kind that keeps data; null, without GetData's error message, for any other: for
  // the editor's undo, which keeps the data of every component an edit may reach.
  CStateData* GetDataIfKept();
  void DrawFitted(Gdiplus::Graphics* g, const Gdiplus::RectF& target, int flags);

  // --- fields ---
  CSynth* GetSynth() const { return m_synth; }
  CInstCustom* GetParent() const { return m_parent; }
  const CPrimitiveSymbol* GetSymbol() const { return m_symbol; }
  // A kind may switch to another kind's descriptor at run time (the type-adaptive edit field).
  void SetSymbol(const CPrimitiveSymbol* symbol) { m_symbol = symbol; }
  // The type id that Save writes: the descriptor's; 0 without descriptor.
  int GetTypeId() const;
  short GetIndex() const { return m_index; }
  void SetIndex(short index) { m_index = index; }
  const CString& GetLabel() const { return m_label; }
  bool IsRemovedFlag() const { return m_removed; }
  void SetPosition(WORD x, WORD y) { m_x = x; m_y = y; }
  // The sound process whose data block the component's stream code works on (set by the init
  // pass, or by an audio output for its own main process).
  CMonoSoundProcess* GetOwnSoundProcess() const { return m_ownSoundProcess; }
  void SetOwnSoundProcess(CMonoSoundProcess* process) { m_ownSoundProcess = process; }

 protected:
  // Appends connectors for kinds without descriptor (or with more pins than it has); the
  // connector's index is its position.
  CConnectorIn* AddInput(int type, int dx, int dy);
  CConnectorOut* AddOutput(int type, int dx, int dy);
  // The position in a record: bytes up to file version 120 (and when the "positions as bytes"
  // setting is on while saving), else u16.
  void LoadPosition(CArchive& ar, int fileVersion);
  void SavePosition(CArchive& ar) const;

  CSynth* m_synth;
  CInstCustom* m_parent;
  // The type id the component was made as (what its class passed to this base): its kind, whose
  // row of the type-id table names the texts of GetName and GetDescription.
  int m_kindTypeId;
  DWORD m_passId = 0xFFFFFFFFu;
  short m_index = -1;
  WORD m_x = 0;
  WORD m_y = 0;
  CString m_label;
  const CPrimitiveSymbol* m_symbol = nullptr;
  bool m_removed = false;
  std::vector<CConnectorIn*> m_inputs;
  std::vector<CConnectorOut*> m_outputs;
  CMonoSoundProcess* m_ownSoundProcess = nullptr;

 private:
  void DeleteConnectors();
};

namespace wb {
// The process-wide highlight-pass switch: on, except while the toolbox draws component pictures.
bool HighlightPassOn();
void SetHighlightPass(bool on);
// The process-wide relink-trigger switch (on unless the editor turns it off around some edits).
bool RelinkTriggerOn();
void SetRelinkTrigger(bool on);
// Where a value loaded from a record lies on the grid: above 1020 it is reduced by 1020 until it
// is 1020 or less.
WORD FoldLoadedCoordinate(unsigned value);
}  // namespace wb
