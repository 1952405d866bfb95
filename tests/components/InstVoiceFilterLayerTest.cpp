// The voice filter layer: the arrays of inputs 1 to 5 copied on their triggers and after the load,
// the count the longest of inputs 1 to 4, and voice messages passed through in both directions.
#include <gtest/gtest.h>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "components/logic/InstVoiceFilterLayer.h"
#include "model/values/VoiceEvent.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

// One voice input and one voice output let the same type stand on either side of the layer, as
// source or as sink. Both directions count into asked, and the answer is that count times ten, so
// a first call gives 10, a value that can be recognised when it comes back through the layer.
struct VoiceEnd : wbtest::CProbe {
  VoiceEnd(CInstCustom* parent) : wbtest::CProbe(parent, {Voices}, {Voices}) {}
  int asked = 0;
  CVoiceEvent* event = nullptr;
  int kind = -1;
  int L2R_Voices(DWORD, CVoiceEvent* e, int k, WORD) override {
    event = e;
    kind = k;
    return ++asked * 10;
  }
  void R2L_VoiceGetIds(DWORD, wb::VoiceIdList*, WORD) override { ++asked; }
};

}  // namespace

TEST(InstVoiceFilterLayer, KeepsTheArraysAndPassesVoiceMessagesThrough) {
  wbtest::Schematic s;
  const wb::TypeIdRow* row = wb::FindTypeIdRow(TypeIds::VoiceFilterLayer);
  const float at[2] = {0, 0};
  auto* layer = s.Add(static_cast<CInstVoiceFilterLayer*>(row->creator(TypeIds::VoiceFilterLayer, s.root(), at)));
  wbtest::CProbe* arrays = s.Probe({}, {IntArray, IntArray});
  arrays->ints = {1, 2, 3};
  s.Link(arrays, 0, layer, 2);
  s.Link(arrays, 1, layer, 5);
  // Nothing has triggered the layer yet, so the load alone has to fetch the linked arrays. Input 1
  // has no link and stays empty.
  layer->AfterLoad();
  EXPECT_EQ(layer->GetArray(2), (wb::IntArray{1, 2, 3}));
  EXPECT_EQ(layer->GetArray(5), (wb::IntArray{1, 2, 3}));
  EXPECT_TRUE(layer->GetArray(1).empty());
  EXPECT_EQ(layer->GetCount(), 3);
  arrays->ints = {7};
  // The probe now answers {7} to input 2 as well, so a count still at 3 shows that input 2 kept
  // its earlier copy.
  layer->L2R_TriggerId(layer->NewTriggerId(), 5);  // input 5 does not count
  EXPECT_EQ(layer->GetCount(), 3);
  auto* source = s.Add(new VoiceEnd(s.root()));
  auto* sink = s.Add(new VoiceEnd(s.root()));
  s.Link(source, 0, layer, 0);
  s.Link(layer, 0, sink, 0);
  CVoiceEvent note;
  note.note = 60;
  note.voiceId = 7;
  // The 10 is the sink's own first answer handed back, and the sink sees the caller's event object
  // itself, not a copy.
  EXPECT_EQ(layer->L2R_Voices(1, &note, wb::voice::kRelease, 0), 10);
  EXPECT_EQ(sink->asked, 1);
  EXPECT_EQ(sink->event, &note);
  EXPECT_EQ(sink->kind, wb::voice::kRelease);
  // The null list is fine here because VoiceEnd counts the call without touching the list.
  layer->R2L_VoiceGetIds(2, nullptr, 0);
  EXPECT_EQ(source->asked, 1);
}
