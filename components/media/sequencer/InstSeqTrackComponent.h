// wb::CInstSeqTrackComponent<Base>: what the track components (CInstSeqMidi, CInstSeqStream)
// share: the track in the component's saved data, the track among the sequencer's while the
// component is registered, and the label, drawn where the track's symbol puts it, as the track's
// editable name (the sequencer's window is refreshed when it changes). The component keeps its
// kind's name (CInst::GetName).
#pragma once

#include "components/media/sequencer/SeqTrack.h"
#include "engine/Sequencer.h"
#include "model/Inst.h"

namespace wb {

template <class Base>
class CInstSeqTrackComponent : public Base, public ISeqIO {
 public:
  CInstSeqTrackComponent(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : Base(typeId, parent, position), ISeqIO(CInst::GetSynth(), nullptr) {}

  // --- CInst ---
  void Register(CInst* component) override {
    Base::Register(component);
    AddToSequencer();
  }
  void Unregister(CInst* component) override {
    Base::Unregister(component);
    RemoveFromSequencer();
  }
  void LoadData(CArchive& ar, int fileVersion) override { LoadTrack(ar, fileVersion, this->m_synth); }
  void SaveData(CArchive& ar) override { SaveTrack(ar, this->m_synth); }
  Gdiplus::RectF GetLabelRect(Gdiplus::PointF position) override { return TrackLabelRect(this->m_symbol, position); }
  void SetLabel(const CString& label) override {
    if (label == this->GetLabel()) return;
    CInst::SetLabel(label);
    RefreshSequencerWindow();
  }

  // --- ISeqIO ---
  using CInst::GetName;
  bool IsNameEditable() const override { return true; }
  CString GetName() const override { return this->GetLabel(); }
  void SetName(const CString& name) override { SetLabel(name); }
};

}  // namespace wb
