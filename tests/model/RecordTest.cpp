// The common component record and the link record at each file version the readers branch on,
// against byte fixtures written from the record layouts by make_record_fixtures.py.
#include <gtest/gtest.h>

#include <stdexcept>

#include "catalogue/TypeIdNames.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/ScopedSetting.h"
#include "tests/support/TestKinds.h"
#include "model/LoadProgress.h"
#include "model/ModelSettings.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/RunMode.h"

namespace {

using namespace ConnectorTypes;
using wbtest::CProbe;
using RecordBytes = std::vector<BYTE>;

using wb::test::ReadFixture;
using wb::test::ReadThrough;
using wb::test::StoreBytes;

// --- common record ---

TEST(CommonRecord, Version120ReadsBytePositions) {
  CProbe c(nullptr, {}, {});
  // ReadThrough returns the number of bytes the reader left over, so 0 shows that the record was
  // consumed exactly. Here that is five bytes: one for each position, the label length and two
  // characters.
  EXPECT_EQ(ReadThrough(ReadFixture("common_v120.bin"), [&](CArchive& ar) { c.Load(ar, 120); }), 0u);
  EXPECT_EQ(c.GetX(), 44);
  EXPECT_EQ(c.GetY(), 7);
  EXPECT_EQ(c.GetLabel(), "ab");
}

TEST(CommonRecord, Version121ReadsWordsAndFoldsBigCoordinates) {
  CProbe c(nullptr, {}, {});
  EXPECT_EQ(ReadThrough(ReadFixture("common_v121_fold.bin"), [&](CArchive& ar) { c.Load(ar, 121); }), 0u);
  // Positions fold into 1 to 1020 in steps of 1020, not to zero: 1021 - 1020 = 1, while 2040 -
  // 1020 = 1020 is still in range and 2041 needs two steps to reach 1.
  EXPECT_EQ(c.GetX(), 1);     // 1021
  EXPECT_EQ(c.GetY(), 1020);  // 2040
  EXPECT_EQ(ReadThrough(ReadFixture("common_v121_2041.bin"), [&](CArchive& ar) { c.Load(ar, 175); }), 0u);
  EXPECT_EQ(c.GetX(), 1);     // 2041
  EXPECT_EQ(c.GetY(), 1020);  // 1020 stays
  EXPECT_EQ(c.GetLabel(), "x");
}

TEST(CommonRecord, ShortRecordRaisesTheArchiveException) {
  CProbe c(nullptr, {}, {});
  RecordBytes bytes = ReadFixture("common_v121_fold.bin");
  // Two position words need four bytes, so three bytes end the data inside the second one.
  bytes.resize(3);
  EXPECT_THROW(ReadThrough(bytes, [&](CArchive& ar) { c.Load(ar, 175); }), CArchiveException);
}

TEST(CommonRecord, SaveWritesTheTypeIdAndTheChosenPositionWidth) {
  // The x position is above 255, so it fits a word but not a byte, and the two saves below can't
  // produce the same bytes by chance.
  CInst c(11, nullptr, Gdiplus::PointF(300.7f, 2.2f));  // a kind with a descriptor
  ASSERT_EQ(c.GetTypeId(), TypeIds::AllEdit_11);
  c.SetLabel("lbl");
  EXPECT_EQ(StoreBytes([&](CArchive& ar) { c.Save(ar); }), ReadFixture("common_save_u16.bin"));
  wb::test::ScopedSetting bytes(wb::SavePositionsAsBytes, wb::SetSavePositionsAsBytes, true);
  EXPECT_EQ(StoreBytes([&](CArchive& ar) { c.Save(ar); }), ReadFixture("common_save_bytes.bin"));
}

TEST(CommonRecord, AStoppedProgressReadsAndWritesNothing) {
  CSynth synth;
  CProbe c(nullptr, {}, {}, &synth);
  // The progress is never passed to Save or Load. The synth, given to both the probe and the
  // progress, is all that connects them here.
  CLoadProgress progress(&synth, 10);
  progress.m_stop = 1;
  EXPECT_EQ(StoreBytes([&](CArchive& ar) { c.Save(ar); }), RecordBytes());
  // All five bytes of the fixture are still unread, so the load returned before touching the
  // archive.
  EXPECT_EQ(ReadThrough(ReadFixture("common_v120.bin"), [&](CArchive& ar) { c.Load(ar, 120); }), 5u);
}

// --- link record ---

// A module with a source of three outputs (index 0) and a target of two inputs (index 1).
struct LinkModule {
  // The order of these members matters: the schematic must exist before the probes are made from
  // it, and the order of the two Probe calls gives the component indexes that the fixtures refer
  // to.
  wbtest::Schematic s;
  CProbe* source = s.Probe({}, {Float, Float, Float});
  CProbe* target = s.Probe({Float, Float}, {});
  // Adds a new link to the module's contents before loading it, since the record finds its two
  // ends through the module. The leftover check is part of every call, so each test using this
  // also proves the record length for its version. A failed check is reported with the fixture
  // name and the link is still returned.
  CLink* Load(const char* fixture, int version) {
    CLink* link = new CLink(s.root());
    s.root()->GetContents()->AddLink(link);
    EXPECT_EQ(ReadThrough(ReadFixture(fixture), [&](CArchive& ar) { link->Load(ar, version); }), 0u) << fixture;
    return link;
  }
};

TEST(LinkRecord, CurrentFormatRoundTrips) {
  LinkModule m;
  // Both indexes are the last ones of their component, so an index that was lost and read as 0
  // would show up in the checks on the loaded link.
  CLink* link = m.s.Link(m.source, 2, m.target, 1);
  link->MakePoints()->Add(3, 4);
  link->GetPoints()->Add(10, 4);
  link->SetStraight(true);
  link->SetBlocksTriggers(true);
  link->SetLoopMark(true, true);
  EXPECT_EQ(StoreBytes([&](CArchive& ar) { link->Save(ar); }), ReadFixture("link_v175_straight.bin"));

  // A second module loads the same bytes that the save was compared with, so writer and reader are
  // tied to one fixture and nothing can carry over from the saved link.
  LinkModule n;
  CLink* back = n.Load("link_v175_straight.bin", 175);
  ASSERT_NE(back->GetPoints(), nullptr);
  ASSERT_EQ(back->GetPoints()->GetCount(), 2);
  EXPECT_EQ(back->GetPoints()->GetX(1), 10);
  EXPECT_TRUE(back->IsStraight());
  EXPECT_TRUE(back->BlocksTriggers());
  EXPECT_TRUE(back->IsPullFrozen());
  EXPECT_FALSE(back->IsPushFrozen());
  EXPECT_EQ(back->GetOutput(), n.source->GetOutput(2));
  EXPECT_EQ(back->GetInput(), n.target->GetInput(1));
}

TEST(LinkRecord, NoBendPointListWritesNoPointsEvenWhenStraight) {
  LinkModule m;
  CLink* link = m.s.Link(m.source, 0, m.target, 0);
  link->SetStraight(true);
  EXPECT_EQ(StoreBytes([&](CArchive& ar) { link->Save(ar); }), ReadFixture("link_v175_plain.bin"));
}

TEST(LinkRecord, MoreBendPointsThanTheCountByteHoldsKeepTheRecordReadable) {
  LinkModule m;
  CLink* link = m.s.Link(m.source, 0, m.target, 0);
  // 300 doesn't fit the count byte: cut to eight bits it would be 44, and the reader would take
  // the remaining points for the fields that follow.
  for (int i = 0; i < 300; ++i) link->MakePoints()->Add(static_cast<float>(i), 1);
  link->SetStraight(true);
  const RecordBytes bytes = StoreBytes([&](CArchive& ar) { link->Save(ar); });
  ASSERT_EQ(bytes[0], 255);
  // One count byte, 255 entries of four bytes and 11 bytes for the rest of the record, 1032 in
  // all.
  EXPECT_EQ(bytes.size(), 1u + 255 * 4 + 11);
  LinkModule n;
  CLink* back = new CLink(n.s.root());
  n.s.root()->GetContents()->AddLink(back);
  EXPECT_EQ(ReadThrough(bytes, [&](CArchive& ar) { back->Load(ar, 175); }), 0u);
  // One fewer than the 255 stored entries: one entry does not come back as a bend point, and the
  // straight flag still survives the cut.
  EXPECT_EQ(back->GetPoints()->GetCount(), 254);
  EXPECT_TRUE(back->IsStraight());
  EXPECT_EQ(back->GetInput(), n.target->GetInput(0));
}

TEST(LinkRecord, Version125ReadsBytePoints) {
  LinkModule m;
  CLink* link = m.Load("link_v125.bin", 125);
  ASSERT_EQ(link->GetPoints()->GetCount(), 2);
  EXPECT_EQ(link->GetPoints()->GetX(0), 5);
  EXPECT_EQ(link->GetPoints()->GetY(1), 8);
  EXPECT_EQ(link->GetOutput(), m.source->GetOutput(1));
}

TEST(LinkRecord, Version126DropsPointsOutsideTheGrid) {
  LinkModule m;
  // Load also expects no bytes left, so the dropped points must still be read from the archive
  // before they are discarded.
  CLink* link = m.Load("link_v126_dropped.bin", 126);
  ASSERT_EQ(link->GetPoints()->GetCount(), 1);
  EXPECT_EQ(link->GetPoints()->GetX(0), 20);
  EXPECT_EQ(link->GetPoints()->GetY(0), 30);
  EXPECT_FALSE(link->IsStraight());
}

TEST(LinkRecord, OlderVersionsLackTheLaterBytes) {
  {
    // Each version gets a module of its own, so a link from one block can't affect the input order
    // or state seen in the next.
    LinkModule m;
    CLink* link = m.Load("link_v61.bin", 61);
    EXPECT_EQ(link->GetInput(), m.target->GetInput(0));
  }
  {
    LinkModule m;
    CLink* link = m.Load("link_v164.bin", 164);
    EXPECT_FALSE(link->IsFrozen());
  }
  {
    LinkModule m;
    CLink* link = m.Load("link_v173.bin", 173);
    EXPECT_TRUE(link->IsPushFrozen());
    EXPECT_FALSE(link->BlocksTriggers());
  }
}

TEST(LinkRecord, Version62RestoresTheStoredOrder) {
  LinkModule m;
  CLink* a = m.Load("link_v62_order_a.bin", 62);
  CLink* b = m.Load("link_v62_order_b.bin", 62);
  CLink* c = m.Load("link_v62_order_c.bin", 62);
  // Link a was read first but stores position 2, so it must end up behind the two links read after
  // it.
  EXPECT_EQ(m.target->GetInput(0)->GetLinks(), (std::vector<CLink*>{b, c, a}));
  EXPECT_EQ(a->GetInputOrder(), 2);  // the stored positions are not rewritten
}

TEST(LinkRecord, Version61TakesTheReadingOrder) {
  LinkModule m;
  CLink* first = m.Load("link_v61.bin", 61);
  CLink* second = m.Load("link_v61.bin", 61);
  // Loading one fixture twice gives two links with the same ends. Both are kept, and the second
  // gets order 1 from its place in the list.
  EXPECT_EQ(m.target->GetInput(0)->GetLinks(), (std::vector<CLink*>{first, second}));
  EXPECT_EQ(second->GetInputOrder(), 1);
}

TEST(LinkRecord, BadIndexesAbortOrDropTheLink) {
  LinkModule m;
  CLink* link = new CLink(m.s.root());
  m.s.root()->GetContents()->AddLink(link);
  EXPECT_THROW(ReadThrough(ReadFixture("link_bad_source.bin"), [&](CArchive& ar) { link->Load(ar, 175); }),
               std::runtime_error);
  // Unlike the bad source, a missing output raises nothing: the record is read to its end and the
  // link stays unattached at both ends. The same module is used again, so the failed load before
  // it must not block later ones.
  CLink* dropped = m.Load("link_output_9.bin", 175);
  EXPECT_EQ(dropped->GetOutput(), nullptr);
  EXPECT_EQ(dropped->GetInput(), nullptr);
  EXPECT_FALSE(m.target->GetInput(0)->HasLinks());
}

TEST(LinkRecord, EmptySlotsAbortTheLoad) {
  LinkModule m;
  // This must be a reference, because the empty slot has to appear in the live list that the load
  // looks at.
  auto& components = m.s.root()->GetContents()->GetComponents();
  CInst* target = components[1];
  components[1] = nullptr;  // a slot not filled while the contents are read
  CLink* link = new CLink(m.s.root());
  m.s.root()->GetContents()->AddLink(link);
  EXPECT_THROW(ReadThrough(ReadFixture("link_v61.bin"), [&](CArchive& ar) { link->Load(ar, 61); }), std::runtime_error);
  // The slot is filled again before the module is destroyed. EXPECT_THROW lets the test continue
  // to this line even when the check fails.
  components[1] = target;
}

TEST(LinkRecord, LinkWithoutModuleCannotLoad) {
  CLink link(nullptr);
  EXPECT_THROW(ReadThrough(ReadFixture("link_v61.bin"), [&](CArchive& ar) { link.Load(ar, 61); }), std::runtime_error);
}

TEST(LinkRecord, ExportedProductsKeepNoBendPoints) {
  // The run mode is set before the module is built and, being declared first, outlasts it.
  wb::ScopedRunMode mode(3);
  LinkModule m;
  CLink* link = m.Load("link_v175_straight.bin", 175);
  // The same fixture yields two points in the round trip test. Here they are read past and not
  // kept, while the straight flag is.
  EXPECT_EQ(link->GetPoints(), nullptr);
  EXPECT_TRUE(link->IsStraight());
}

}  // namespace
