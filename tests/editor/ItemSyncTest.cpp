// Synchronised copies of a module: the structural comparison, group sizes, fresh ids for inserted
// modules, and edits repeated in every copy (depth first), undone in every copy.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "components/generic/InstAllEdit.h"
#include "components/ruby/InstRubyEdit.h"
#include "editor/actions/Actions.h"
#include "editor/actions/UndoHistory.h"
#include "editor/view/SchematicView.h"
#include "engine/EditorSessionFace.h"
#include "engine/SyncIds.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/Link.h"
#include "model/ModuleContents.h"
#include "platform/RunMode.h"
#include "tests/support/PlaceComponent.h"
#include "tests/support/TestKinds.h"

namespace {

// Exercises synchronised modules in a real schematic: when two modules count as alike, how equal
// sync ids form a group, and how an edit in one copy reaches the others and is undone. Small
// helpers place components and modules, and a shared scene of three copies serves the edit tests.
// Components are looked up by their place in a module's list, so the order in which a test adds
// them is part of what it expects.
CInst* ItemSyncPlace(CInstCustom* module, int typeId, float x, float y, const char* label = "") {
  return wb::test::PlaceLabelled(module, typeId, x, y, label);
}

// The cast holds only because the type id is fixed to Custom, so no other kind may be placed
// through this helper.
CInstCustom* Module(CInstCustom* parent, float x, float y, const char* label = "") {
  return static_cast<CInstCustom*>(ItemSyncPlace(parent, TypeIds::Custom, x, y, label));
}

// A module holding two linked float edit fields.
CInstCustom* Pair(CInstCustom* parent, float x, float y) {
  CInstCustom* m = Module(parent, x, y);
  CInst* a = ItemSyncPlace(m, TypeIds::AllEdit_11, 2, 2, "a");
  CInst* b = ItemSyncPlace(m, TypeIds::AllEdit_11, 12, 2, "b");
  // AddLink takes a connector number, and outputs are numbered after the inputs, so the input
  // count names the first output of the first field. The link ends at input 0 of the second.
  CItemHandle(a).Links().AddLink(CItemHandle(a).Connectors().GetInputCount(), CItemHandle(b), 0, true);
  return m;
}

TEST(ItemSync, CanSyncWithComparesContentsOnly) {
  wb::ScopedRunMode mode(0);
  wbtest::Schematic s{false};
  CInstCustom* root = s.root();
  struct Case {
    const char* name;
    std::function<void(CInstCustom*, CInstCustom*)> change;
    bool alike;
  } cases[] = {
      {"two empty modules", [](CInstCustom*, CInstCustom*) {}, true},
      {"labels and places of the modules themselves", [](CInstCustom* a, CInstCustom*) { a->SetLabel("other"); }, true},
      {"a value typed into a field",
       [](CInstCustom* a, CInstCustom* b) {
         // The state object dies at the end of this statement, so the field has to take over the
         // text during SetData. The typed value does not count as a difference in structure.
         ItemSyncPlace(a, TypeIds::AllEdit_11, 2, 2)->SetData(std::make_unique<CEditStateData>("1.5").get());
         ItemSyncPlace(b, TypeIds::AllEdit_11, 2, 2);
       },
       true},
      {"a component against a module",
       [](CInstCustom* a, CInstCustom* b) {
         ItemSyncPlace(a, TypeIds::AllEdit_11, 2, 2);
         Module(b, 2, 2);
       },
       false},
      {"different Ruby scripts",
       [](CInstCustom* a, CInstCustom* b) {
         static_cast<CInstRubyEdit*>(ItemSyncPlace(a, TypeIds::RubyEdit, 2, 2))->SetScript("output 0, 1");
         static_cast<CInstRubyEdit*>(ItemSyncPlace(b, TypeIds::RubyEdit, 2, 2))->SetScript("output 0, 2");
       },
       false},
      {"one component moved",
       [](CInstCustom* a, CInstCustom* b) {
         // Only Y differs, 2 against 4. Places inside the module count, although the places of the
         // two compared modules do not.
         ItemSyncPlace(a, TypeIds::AllEdit_11, 2, 2);
         ItemSyncPlace(b, TypeIds::AllEdit_11, 2, 4);
       },
       false},
      {"the same links listed in another order",
       [](CInstCustom* a, CInstCustom* b) {
         for (CInstCustom* m : {a, b}) {
           for (int k = 0; k < 3; ++k) ItemSyncPlace(m, TypeIds::AllEdit_11, 2.0f + 10 * k, 2);
         }
         auto link = [](CInstCustom* m, int from, int to) {
           const CItemHandle f(m->GetContents()->GetComponents()[from]);
           f.Links().AddLink(f.Connectors().GetInputCount(), CItemHandle(m->GetContents()->GetComponents()[to]), 0,
                             false);
         };
         // Both modules end up with the links 0 to 1 and 1 to 2, but created in opposite order.
         // They are expected to be unlike, so the comparison depends on the order of links and not
         // just on which exist.
         link(a, 0, 1), link(a, 1, 2);
         link(b, 1, 2), link(b, 0, 1);
       },
       false},
      {"a sub-module that differs inside",
       [](CInstCustom* a, CInstCustom* b) {
         // The outer lists match, one module at the same place in each, so the difference shows
         // only if the comparison goes down into the sub-module.
         ItemSyncPlace(Module(a, 2, 2), TypeIds::AllEdit_11, 2, 2);
         Module(b, 2, 2);
       },
       false},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh, empty pair, so nothing a former case placed inside its
    // modules can affect the result. The pair itself stands at different places, X 2 and X 30.
    CInstCustom* a = Module(root, 2, 2);
    CInstCustom* b = Module(root, 30, 2);
    c.change(a, b);
    // Asked in both directions, since the answer must not depend on which module is the one being
    // compared.
    EXPECT_EQ(CItemHandle(a).Sync().CanSyncWith(CItemHandle(b)), c.alike) << c.name;
    EXPECT_EQ(CItemHandle(b).Sync().CanSyncWith(CItemHandle(a)), c.alike) << c.name;
  }
  EXPECT_FALSE(CItemHandle(root).Sync().CanSyncWith(CItemHandle(ItemSyncPlace(root, TypeIds::AllEdit_11, 2, 2))));
}

TEST(ItemSync, GroupsAndTheirSizes) {
  wb::ScopedRunMode mode(0);
  wbtest::Schematic s{false};
  CInstCustom* m = Module(s.root(), 2, 2);
  const CItemHandle h(m);
  // With no sync id set, a module is not even synchronised with itself; otherwise all modules
  // without an id would look like one group.
  EXPECT_FALSE(h.Sync().IsSyncedWith(h));
  m->SetSyncId(5);
  EXPECT_TRUE(h.Sync().IsSyncedWith(h));
  // A group of one has a valid id but no partner, so IsSynced needs at least two members.
  EXPECT_EQ(h.Sync().GetSyncGroupSize(), 1);
  EXPECT_FALSE(h.Sync().IsSynced());
  SyncIdsOf(s.synth).ReleaseAllSyncIds();
  EXPECT_EQ(h.Sync().GetSyncGroupSize(), 0);  // an id the engine does not count
  CInstCustom* n = Module(s.root(), 20, 2);
  n->SetSyncId(SyncIdsOf(s.synth).NewSyncId());
  // The clone carries the same sync id and is counted by the engine, which raises the group from
  // one to two.
  const CItemHandle copy = CItemHandle(n).Clone(CItemHandle(s.root()));
  EXPECT_TRUE(CItemHandle(n).Sync().IsSynced());
  EXPECT_EQ(CItemHandle(n).Sync().GetSyncGroupSize(), 2);
  CInst* inner = ItemSyncPlace(n, TypeIds::AllEdit_11, 2, 2);
  EXPECT_EQ(CItemHandle(inner).Sync().GetSyncedModule(), CItemHandle(n));
  EXPECT_TRUE(CItemHandle(ItemSyncPlace(s.root(), TypeIds::AllEdit_11, 2, 2)).Sync().GetSyncedModule().IsEmpty());
  EXPECT_TRUE(copy.Sync().IsSyncedWith(CItemHandle(n)));
}

TEST(ItemSync, InsertedModulesLeaveTheirGroupsAndKeepTheirInnerGroups) {
  wb::ScopedRunMode mode(0);
  wbtest::Schematic s{false};
  CInstCustom* elsewhere = Module(s.root(), 2, 2);
  elsewhere->SetSyncId(7);
  CInstCustom* lone = Module(s.root(), 20, 2);
  lone->SetSyncId(7);
  CInstCustom* holder = Module(s.root(), 40, 2);
  CInstCustom* x = Module(holder, 2, 2);
  CInstCustom* y = Module(holder, 20, 2);
  x->SetSyncId(3);
  y->SetSyncId(3);
  // The lone module drops id 7 although another module still has it. Inside the holder the two
  // modules sharing 3 get a new common id, so they stay paired with each other but cannot join an
  // unrelated group 3.
  RenewSyncIds({CItemHandle(lone)});
  RenewSyncIds({CItemHandle(holder)});
  EXPECT_EQ(lone->GetSyncId(), 0);
  EXPECT_EQ(elsewhere->GetSyncId(), 7);
  EXPECT_GT(x->GetSyncId(), 0);
  EXPECT_NE(x->GetSyncId(), 3);
  EXPECT_EQ(x->GetSyncId(), y->GetSyncId());
  EXPECT_EQ(holder->GetSyncId(), 0);
}

// A root holding module A, its copy B, and module D (not synchronised) holding a second copy C.
struct Copies {
  // Members are destroyed in reverse order, so the history and the view go before the schematic,
  // and the run mode set here outlasts them all.
  wb::ScopedRunMode mode{0};
  wbtest::Schematic s{false};
  CSchematicView view{nullptr};
  CUndoHistory history;
  CInstCustom *a, *b, *c, *d;
  Copies() {
    view.SetSynth(&s.synth);
    a = Pair(s.root(), 2, 2);
    // The id must be set before the cloning below, because the clones take it over from A.
    a->SetSyncId(SyncIdsOf(s.synth).NewSyncId());
    d = Module(s.root(), 2, 40, "D");
    b = static_cast<CInstCustom*>(CItemHandle(a).Clone(CItemHandle(s.root())).GetItem());
    c = static_cast<CInstCustom*>(CItemHandle(a).Clone(CItemHandle(d)).GetItem());
    SessionOf(s.synth).SetCurrentModule(a);
  }
  // This body runs before the members are destroyed, so the session no longer refers to a module
  // when the schematic goes.
  ~Copies() { SessionOf(s.synth).SetCurrentModule(nullptr); }
  // The index is used unchecked, so k must be an existing place in the module.
  CInst* At(CInstCustom* m, int k) { return m->GetContents()->GetComponents()[static_cast<size_t>(k)]; }
};

TEST(ItemSync, AnEditRepeatsInEveryCopyDepthFirstAndUndoesInEach) {
  Copies t;
  ActionList list;
  // Serves only as the pattern for the copies and is never executed, so the labels are still
  // unchanged when ExecuteEdit runs.
  CSchematicActionRenameItem rename(&t.view, CItemHandle(t.At(t.a, 0)), "first");
  AddSyncCopies(list, rename, CItemHandle(t.a), CItemHandle(t.s.root()));
  // Depth first in the root's order (A, D, B): C inside D comes before B. The action itself is
  // not in the list AddSyncCopies fills.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->GetModule(), CItemHandle(t.c));
  EXPECT_EQ(list[1]->GetModule(), CItemHandle(t.b));
  // These copies are never handed to ExecuteEdit, so the test has to delete them itself.
  for (CSchematicAction* clone : list) {
    EXPECT_TRUE(clone->IsSyncCopy());
    EXPECT_TRUE(clone->SkipRefresh());
    delete clone;
  }
  ExecuteEdit(t.view, &t.history, new CSchematicActionRenameItem(&t.view, CItemHandle(t.At(t.a, 0)), "first"),
              CItemHandle());
  for (CInstCustom* m : {t.a, t.b, t.c}) EXPECT_EQ(t.At(m, 0)->GetLabel(), "first");
  // A single Undo restores all three labels, so the edit and its copies form one step in the
  // history.
  EXPECT_TRUE(t.history.Undo());
  for (CInstCustom* m : {t.a, t.b, t.c}) EXPECT_EQ(t.At(m, 0)->GetLabel(), "a");
  // Inside a sub-module of the synchronised module: the same sub-module of each copy.
  CInstCustom* inner = Module(t.a, 30, 2);
  // Modules placed directly are not repeated in the copies, so the same structure is built by
  // hand. Each new module comes after the two fields and therefore stands at place 2.
  for (CInstCustom* m : {t.b, t.c}) Module(m, 30, 2);
  ItemSyncPlace(inner, TypeIds::AllEdit_11, 2, 2, "deep");
  for (CInstCustom* m : {t.b, t.c}) ItemSyncPlace(static_cast<CInstCustom*>(t.At(m, 2)), TypeIds::AllEdit_11, 2, 2, "deep");
  SessionOf(t.s.synth).SetCurrentModule(inner);
  ExecuteEdit(t.view, &t.history, new CSchematicActionRenameItem(&t.view, CItemHandle(t.At(inner, 0)), "x"),
              CItemHandle());
  for (CInstCustom* m : {t.a, t.b, t.c})
    EXPECT_EQ(t.At(static_cast<CInstCustom*>(t.At(m, 2)), 0)->GetLabel(), "x");
}

TEST(ItemSync, ChangeDataGoesOnlyToComponentsOfTheSameKind) {
  Copies t;
  // In C the first field is gone, so the second stands first.
  const CItemHandle gone(t.At(t.c, 0));
  // Taking the field out of its module does not delete it; the test keeps the handle and deletes
  // the item at the end.
  gone.RemoveFromModule();
  ExecuteEdit(t.view, &t.history,
              new CSchematicActionChangeData(&t.view, CItemHandle(t.At(t.a, 1)), t.At(t.a, 1)->GetData(),
                                             new CEditStateData("4"), false),
              CItemHandle());
  // GetData returns an object the caller must delete, hence the unique_ptr. The text is returned
  // by value and so outlives it. The cast is valid only for edit fields.
  auto text = [](CInst* field) {
    std::unique_ptr<CStateData> data(field->GetData());
    return static_cast<CEditStateData*>(data.get())->m_text;
  };
  EXPECT_EQ(text(t.At(t.a, 1)), "4");
  EXPECT_EQ(text(t.At(t.b, 1)), "4");
  // In C the components moved up one place: its component 0 is "b", of the same kind, but the
  // action's item (place 1) has no counterpart there.
  EXPECT_EQ(t.c->GetContents()->GetComponents().size(), 1u);
  EXPECT_NE(text(t.At(t.c, 0)), "4");
  EXPECT_TRUE(t.history.Undo());
  EXPECT_NE(text(t.At(t.a, 1)), "4");
  EXPECT_NE(text(t.At(t.b, 1)), "4");
  gone.DeleteItem();
}

TEST(ItemSync, ChangeSyncIsNotRepeatedAndUndoesEveryGroup) {
  Copies t;
  CInstCustom* p = Module(t.a, 40, 2);
  CInstCustom* q = Module(t.a, 40, 20);
  CInstCustom* r = Module(t.a, 40, 40);
  q->SetSyncId(5);
  r->SetSyncId(5);
  // Gives B and C the same three modules at places 2, 3 and 4, with ids 0, 5 and 5 as in A.
  for (CInstCustom* m : {t.b, t.c}) Module(m, 40, 2), Module(m, 40, 20)->SetSyncId(5), Module(m, 40, 40)->SetSyncId(5);
  ExecuteEdit(t.view, &t.history,
              new CSchematicActionChangeSync(&t.view, {CItemHandle(p), CItemHandle(q), CItemHandle(r)}, 7, false),
              CItemHandle());
  EXPECT_EQ(p->GetSyncId(), 7);
  EXPECT_EQ(q->GetSyncId(), 7);
  EXPECT_EQ(r->GetSyncId(), 7);
  // Place 3 in B is the counterpart of q. It keeps 5, which shows that the change of id stayed in
  // A.
  EXPECT_EQ(static_cast<CInstCustom*>(t.At(t.b, 3))->GetSyncId(), 5);
  EXPECT_TRUE(t.history.Undo());
  // Undo has to remember an id for each module: p returns to 0, while q and r return to 5.
  EXPECT_EQ(p->GetSyncId(), 0);
  EXPECT_EQ(q->GetSyncId(), 5);
  EXPECT_EQ(r->GetSyncId(), 5);
}

}  // namespace
