// Code variables: what each class writes into a data block (lanes, array modes, the records of
// memory variables), references and their text, dumps, clones and the large-array warning.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "code/CodeRandom.h"
#include "code/CodeVar.h"
#include "code/CompiledCode.h"
#include "code/ConnectorTypeIds.h"
#include "platform/MessageBox.h"

namespace {

// A data block with room for the variable at offset 64, filled with a marker byte.
struct Block {
  // The marker 0xEE differs from the zeros and small values the tests write, so a byte that still
  // reads 0xEE was not touched. The largest fill here, 100 elements of four doubles, takes 3200
  // bytes from offset 64 and stays well inside the 8192.
  alignas(16) std::vector<BYTE> bytes = std::vector<BYTE>(8192, 0xEE);
  BYTE* data() { return bytes.data(); }
  template <typename T>
  T Get(size_t at) const {
    // Copying the bytes out lets a test read any type at any offset, without regard to alignment
    // or to the type that was written there.
    T v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
  }
};

// Element k, lane l of an array at offset 64.
template <typename T>
T Element(const Block& b, int k, int l) {
  // An array element is four consecutive lanes, so lane l of element k is value 4 * k + l. For a
  // float with k = 2 and l = 1 that is value 9, at byte 64 + 36 = 100.
  return b.Get<T>(64 + (4 * k + l) * sizeof(T));
}

// An input connector with fixed contents.
struct FakeInput : wb::ICodeInput {
  int type = 0;
  std::vector<float> floats;
  std::vector<int> ints;
  wb::CodeMemBlock block;
  std::vector<wb::CodeMemBlock> blocks;
  bool hasArray = false;
  // Each pull method stores the trigger it was given, so a test can check that the write passed
  // its own trigger on to the connector.
  unsigned lastTrigger = 0;
  int GetCodeInputType() override { return type; }
  std::span<const float> PullFloatArray(unsigned t) override { lastTrigger = t; return floats; }
  std::span<const int> PullIntArray(unsigned t) override { lastTrigger = t; return ints; }
  wb::CodeMemBlock PullMemBlock(unsigned t) override { lastTrigger = t; return block; }
  // The blocks are handed over even when the result is false, so a caller has to go by the return
  // value and not by whether the list is empty.
  bool PullMemBlocks(unsigned t, std::vector<wb::CodeMemBlock>& out) override {
    lastTrigger = t;
    out = blocks;
    return hasArray;
  }
};

TEST(CodeVar, ScalarsWriteTheirFourLanes) {
  Block b;
  CVarFloat f(nullptr, "f", 1, 2, 3, 4);
  // The difference is 64, the offset that the reads below and the Element helper assume.
  f.SetOffset(12864 - 12800);
  f.WriteValue(0, b.data());
  for (int l = 0; l < 4; ++l) EXPECT_EQ(b.Get<float>(64 + 4 * l), float(l + 1));
  // Four float lanes fill bytes 64 to 79, so byte 80 is the first one past the variable and must
  // keep its marker.
  EXPECT_EQ(b.bytes[80], 0xEE);

  CVarDouble d(nullptr, "d", 0.5, 1.5, 2.5, 3.5);
  d.SetOffset(64);
  // Only lane 2 is written. Double lanes are 8 bytes apart, so it lands at 64 + 2 * 8 = 80.
  d.WriteLane(0, b.data(), 2);
  EXPECT_EQ(b.Get<double>(64 + 16), 2.5);
  d.WriteLane(0, b.data(), 4);  // no such lane: nothing

  CVarInt i(nullptr, "i", -1, 0, 7, 9);
  i.SetOffset(64);
  i.WriteValue(0, b.data());
  EXPECT_EQ(b.Get<int32_t>(64), -1);
  EXPECT_EQ(b.Get<int32_t>(76), 9);
}

TEST(CodeVar, SizesByClass) {
  // The owner is null throughout, since a variable can be made and measured without a code object.
  struct Case { std::unique_ptr<CVar> var; int type, element, total; };
  Case cases[] = {
      {std::make_unique<CVarFloat>(nullptr, "a"), 1, 4, 16},
      {std::make_unique<CVarFloatArray>(nullptr, "b", 3), 2, 4, 48},
      {std::make_unique<CVarInt>(nullptr, "c"), 3, 4, 16},
      {std::make_unique<CVarDouble>(nullptr, "d"), 4, 8, 32},
      {std::make_unique<CVarDoubleArray>(nullptr, "e", 3), 5, 8, 96},
      {std::make_unique<CVarIntArray>(nullptr, "f", 3), 6, 4, 48},
      {std::make_unique<CVarMemRef>(nullptr, "g"), 7, 8, 48},
      {std::make_unique<CVarMemArrayRef>(nullptr, "h"), 8, 8, 64},
  };
  // An array's size is count * 4 lanes * element size: three doubles give 3 * 4 * 8 = 96. The two
  // memory variables have fixed records instead: 48 bytes are four 8-byte fields and four floats,
  // and 64 bytes are four ints, four floats and four 8-byte addresses.
  for (const Case& c : cases) {
    EXPECT_EQ(c.var->GetType(), c.type);
    EXPECT_EQ(c.var->GetElementSize(), c.element) << c.type;
    EXPECT_EQ(c.var->GetTotalSize(), c.total) << c.type;
  }
}

TEST(CodeVar, DamagedCountsNeverWritePastTheReportedSize) {
  Block b;
  CVarFloatArray negative(nullptr, "n", -5);
  negative.SetOffset(64);
  // Constant mode makes a stray write visible, because even zero lanes would replace the marker at
  // byte 64.
  negative.SetMode(ARRAY_CONSTANT);
  EXPECT_EQ(negative.GetTotalSize(), 0);
  negative.WriteValue(0, b.data());
  EXPECT_EQ(b.bytes[64], 0xEE);

  wb::ResetLargeArrayWarning();
  CVarDoubleArray huge(nullptr, "h", INT32_MAX);
  // One element is 32 bytes, so the size stops at 2147483616, the largest multiple of 32 that an
  // int can hold. The true product, 32 times the count, would not fit.
  EXPECT_EQ(huge.GetTotalSize(), INT32_MAX / 32 * 32);  // no overflow into a small or negative size
}

TEST(CodeVar, ArrayModesZeroConstantRandom) {
  Block b;
  CVarFloatArray constant(nullptr, "c", 3);
  constant.SetOffset(64);
  constant.SetMode(ARRAY_CONSTANT);
  for (int l = 0; l < 4; ++l) constant.SetLaneValue(l, float(l + 1));
  constant.WriteValue(0, b.data());
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 4; ++l) EXPECT_EQ(Element<float>(b, k, l), float(l + 1));
  // Three elements of 16 bytes end at 64 + 48, so this is the first byte after the array.
  EXPECT_EQ(b.bytes[64 + 48], 0xEE);

  CVarFloatArray zero(nullptr, "z", 3);
  zero.SetOffset(64);
  // No mode was set, so this also shows that a new array starts in zero mode. The constant array
  // above left 3.0 in lane 2, so the zeros must come from this write.
  zero.WriteValue(0, b.data());
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Element<float>(b, k, 2), 0.0f);

  CVarIntArray fives(nullptr, "r", 4);
  fives.SetOffset(64);
  fives.SetMode(ARRAY_RANDOM);
  // With equal bounds every draw has to give 5, whatever the generator returns, which makes the
  // result exact without a seed.
  fives.SetRange(5, 5);
  fives.WriteValue(0, b.data());
  for (int k = 0; k < 4; ++k)
    for (int l = 0; l < 4; ++l) EXPECT_EQ(Element<int32_t>(b, k, l), 5);

  // A fixed seed makes the fill repeatable, so the check for varied values below cannot fail by
  // chance.
  wb::CodeArrayRandom().Seed(7);
  CVarDoubleArray noise(nullptr, "n", 100);
  noise.SetOffset(64);
  noise.SetMode(ARRAY_RANDOM);
  noise.SetRange(-2.0, 3.0);
  noise.WriteValue(0, b.data());
  bool varied = false;
  for (int k = 0; k < 100; ++k) {
    double v = Element<double>(b, k, 1);
    EXPECT_GE(v, -2.0);
    EXPECT_LE(v, 3.0);
    // Comparing with element 0 catches a fill that stays within its bounds but repeats a single
    // value.
    varied |= v != Element<double>(b, 0, 1);
  }
  EXPECT_TRUE(varied);

  CVarIntArray wide(nullptr, "w", 50);  // the default range spans every int
  wide.SetOffset(64);
  wide.SetMode(ARRAY_RANDOM);
  // The number of possible values here is 2^32, which does not fit in an int. There is no value to
  // compare, so the test only requires that the fill gets through this range.
  wide.WriteValue(0, b.data());
  CVarIntArray backwards(nullptr, "x", 2);
  backwards.SetOffset(64);
  backwards.SetMode(ARRAY_RANDOM);
  // With the low bound above the high one, the fill gives the low bound, 9, instead of a value
  // between the two.
  backwards.SetRange(9, 1);
  backwards.WriteValue(0, b.data());
  EXPECT_EQ(Element<int32_t>(b, 1, 3), 9);
}

// The generator of the random fill gives the well-known first values of the Windows runtime's
// rand from seed 1.
TEST(CodeVar, RandomGeneratorSequence) {
  // A generator that was never seeded has to start the same sequence as one seeded with 1, which
  // the reseed below confirms.
  wb::CodeRandom random;
  for (int expected : {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464})
    EXPECT_EQ(random.Next(), expected);
  random.Seed(1);
  EXPECT_EQ(random.Next(), 41);
}

// The fill scales the generator's values into its bounds, lane by lane and element by element,
// and neither follows nor moves the C library's generator that the host shares.
TEST(CodeVar, RandomFillScalesItsOwnGenerator) {
  Block b;
  std::srand(3);
  // The first value after srand(3) is remembered and the seed set again. If the fill called rand
  // even once, the comparison at the end would meet a later value of the sequence.
  const int hostFirst = std::rand();
  std::srand(3);
  wb::CodeArrayRandom().Seed(1);
  CVarIntArray ints(nullptr, "i", 3);
  ints.SetOffset(64);
  ints.SetMode(ARRAY_RANDOM);
  ints.SetRange(100, 109);  // low + value % 10
  ints.WriteValue(0, b.data());
  // The last digit of each draw is added to 100: 41 gives 101, 18467 gives 107 and 6334 gives 104.
  // Lane 0 takes its values for all three elements before lane 1 starts, so lane 1 begins with the
  // fourth draw, 26500.
  const int lane0[] = {101, 107, 104}, lane1[] = {100, 109, 104};  // 41 18467 6334, 26500 19169 15724
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(Element<int32_t>(b, k, 0), lane0[k]);
    EXPECT_EQ(Element<int32_t>(b, k, 1), lane1[k]);
  }
  EXPECT_EQ(std::rand(), hostFirst);

  // The fill above has used up values of the shared generator, so it is seeded again to start from
  // 41.
  wb::CodeArrayRandom().Seed(1);
  CVarFloatArray floats(nullptr, "f", 2);
  floats.SetOffset(64);
  floats.SetMode(ARRAY_RANDOM);
  floats.SetRange(-1.0f, 1.0f);  // low + value / 32767 * (high - low)
  // Writing lane 2 alone uses the first two values of the sequence. Draws follow the order of
  // writing and are not skipped for lanes that are left out.
  floats.WriteLane(0, b.data(), 2);
  EXPECT_FLOAT_EQ(Element<float>(b, 0, 2), -1.0f + 41.0f / 32767.0f * 2.0f);
  EXPECT_FLOAT_EQ(Element<float>(b, 1, 2), -1.0f + 18467.0f / 32767.0f * 2.0f);
}

TEST(CodeVar, ArrayFromInputByConnectorType) {
  Block b;
  FakeInput input;
  input.type = ConnectorTypes::IntArray;
  // Three values feed an array of eight, so elements 3 to 7 have no source value. The ints are
  // also converted to float on the way.
  input.ints = {1, 2, 3};
  CVarFloatArray a(nullptr, "a", 8);
  a.SetOffset(64);
  a.SetMode(ARRAY_FROM_INPUT);
  a.SetConnector(&input);
  a.WriteLane(42, b.data(), 1);
  EXPECT_EQ(input.lastTrigger, 42u);
  EXPECT_EQ(Element<float>(b, 0, 1), 1.0f);
  EXPECT_EQ(Element<float>(b, 2, 1), 3.0f);
  EXPECT_EQ(b.Get<uint32_t>(64 + (4 * 3 + 1) * 4), 0xEEEEEEEEu);  // element 3 keeps what it held
  EXPECT_EQ(b.Get<uint32_t>(64 + (4 * 0 + 0) * 4), 0xEEEEEEEEu);  // another lane is not written

  a.SetConnector(nullptr);  // no connector: the lane is zeroed
  a.WriteLane(0, b.data(), 1);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(Element<float>(b, k, 1), 0.0f);

  FakeInput floats;
  floats.type = ConnectorTypes::FloatArray;
  // The four values cover both signs of truncation, a number too large for an int, and a quiet
  // NaN.
  floats.floats = {-1.7f, 2.9f, 1e20f, std::bit_cast<float>(0x7FC00000u)};
  CVarIntArray ints(nullptr, "i", 4);
  ints.SetOffset(64);
  ints.SetMode(ARRAY_FROM_INPUT);
  ints.SetConnector(&floats);
  ints.WriteLane(0, b.data(), 0);
  // The fraction is cut off towards zero, so -1.7 becomes -1; rounding down would give -2.
  EXPECT_EQ(Element<int32_t>(b, 0, 0), -1);
  EXPECT_EQ(Element<int32_t>(b, 1, 0), 2);
  EXPECT_EQ(Element<int32_t>(b, 2, 0), INT32_MIN);  // out of range, as the processor converts
  EXPECT_EQ(Element<int32_t>(b, 3, 0), INT32_MIN);  // NaN

  // A "Mem" source gives the block's 4-byte words: floats copied, doubles widened.
  float words[3] = {0.5f, -2.0f, 8.0f};
  FakeInput mem;
  mem.type = ConnectorTypes::Mem;
  // The block holds 12 bytes, which is three floats, while the array has two elements, so the
  // third word is not used.
  mem.block = {true, words, sizeof words, 1};
  CVarDoubleArray d(nullptr, "d", 2);
  d.SetOffset(64);
  d.SetMode(ARRAY_FROM_INPUT);
  d.SetConnector(&mem);
  d.WriteValue(0, b.data());
  // Lane 3 is checked because WriteValue fills all the lanes from the same source, not just the
  // first.
  EXPECT_EQ(Element<double>(b, 0, 3), 0.5);
  EXPECT_EQ(Element<double>(b, 1, 3), -2.0);

  FakeInput other;
  // A single float is not an array source. The write treats it like a missing connector and zeroes
  // the lanes, so the old contents do not stay in place.
  other.type = ConnectorTypes::Float;
  CVarFloatArray wrongType(nullptr, "o", 2);
  wrongType.SetOffset(64);
  wrongType.SetMode(ARRAY_FROM_INPUT);
  wrongType.SetConnector(&other);
  // The marker is put back so that the zero found below can only come from the write.
  b.bytes.assign(b.bytes.size(), 0xEE);
  wrongType.WriteValue(0, b.data());
  EXPECT_EQ(Element<float>(b, 1, 3), 0.0f);
}

TEST(CodeVar, MemRefRecordDescribesTheBlock) {
  Block b;
  static float samples[1024];
  FakeInput input;
  input.type = ConnectorTypes::Mem;
  input.block = {true, samples, 4096, 2};
  CVarMemRef m(nullptr, "m");
  m.SetOffset(64);
  m.SetConnector(&input);
  m.WriteValue(0, b.data());
  EXPECT_EQ(b.Get<uint64_t>(64), reinterpret_cast<uintptr_t>(samples));
  EXPECT_EQ(b.Get<int64_t>(72), 4096);
  // The third field counts 4-byte words over all channels: 4096 / 4 = 1024.
  EXPECT_EQ(b.Get<int64_t>(80), 1024);
  EXPECT_EQ(b.Get<int64_t>(88), 2);
  // A stereo frame takes 8 bytes, so 4096 bytes hold 512 frames with a last index of 511, repeated
  // in four lanes.
  for (int l = 0; l < 4; ++l) EXPECT_EQ(b.Get<float>(96 + 4 * l), 511.0f);

  input.block.channels = 1;
  m.WriteValue(0, b.data());
  EXPECT_EQ(b.Get<float>(96), 1023.0f);

  // Beyond 2^24 frames the limit is the float at or below the last index, never the frame count.
  struct Case { int bytes, channels; float last; };
  // Floats above 2^24 are 2 apart. In the first case the last index is 16777219, and rounding to
  // nearest would give 16777220, the frame count itself, so 16777218 is expected. The second and
  // fourth have last index 16777217 and go down to 16777216; the third is exact. The fourth also
  // shows that zero channels count as one.
  for (const Case& c : {Case{4 * (16777216 + 4), 1, 16777218.0f}, Case{8 * (16777216 + 2), 2, 16777216.0f},
                        Case{4 * 16777217, 1, 16777216.0f}, Case{4 * 16777218, 0, 16777216.0f}}) {
    // The sizes claimed here are far larger than the samples array, which works only as long as
    // writing the record does not read the samples.
    input.block = {true, samples, c.bytes, c.channels};
    m.WriteValue(0, b.data());
    EXPECT_EQ(b.Get<float>(96), c.last) << c.bytes;
  }

  input.block = {};
  m.WriteValue(0, b.data());
  // With no block all 48 bytes are zero, including the last index, which does not become -1.
  for (int i = 0; i < 48; ++i) EXPECT_EQ(b.bytes[64 + i], 0) << i;
  EXPECT_EQ(b.bytes[64 + 48], 0xEE);
}

TEST(CodeVar, MemArrayRefRecordAndItsTables) {
  Block b;
  static float data[300];
  FakeInput input;
  input.type = ConnectorTypes::MemArray;
  input.hasArray = true;
  // There are 300 blocks, more than the 256 the record takes. Sizes grow by 4 bytes, and the
  // channel counts run through 0, 1 and 2.
  for (int i = 0; i < 300; ++i) input.blocks.push_back({true, &data[i], 4 * (i + 1), i % 3});
  input.blocks[7] = {};  // a missing block
  CVarMemArrayRef m(nullptr, "ma");
  m.SetOffset(64);
  m.SetConnector(&input);
  m.WriteValue(0, b.data());
  for (int l = 0; l < 4; ++l) {
    // The count is cut to 256, and the limit after it is the last usable index, 255, as a float.
    EXPECT_EQ(b.Get<int32_t>(64 + 4 * l), 256);
    EXPECT_EQ(b.Get<float>(80 + 4 * l), 255.0f);
  }
  auto* channels = reinterpret_cast<const int32_t*>(b.Get<uint64_t>(96));
  auto* addresses = reinterpret_cast<const void* const*>(b.Get<uint64_t>(104));
  auto* sizes = reinterpret_cast<const int32_t*>(b.Get<uint64_t>(112));
  auto* last = reinterpret_cast<const float*>(b.Get<uint64_t>(120));
  // The record holds the address of the variable's own table, not a copy, so it can be used only
  // while that table exists.
  EXPECT_EQ(channels, m.GetChannelTable());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(addresses) % 16, 0u);
  EXPECT_EQ(channels[5], 2);
  EXPECT_EQ(addresses[5], &data[5]);
  EXPECT_EQ(sizes[5], 24);
  EXPECT_EQ(last[5], 2.0f);   // 24 bytes of stereo: frames 0..2
  EXPECT_EQ(last[4], 4.0f);   // 20 bytes of mono: frames 0..4
  EXPECT_EQ(addresses[7], nullptr);
  EXPECT_EQ(sizes[7], 0);
  // Entry 255 is the last one taken: 4 * 256 = 1024 bytes.
  EXPECT_EQ(sizes[255], 1024);

  input.hasArray = false;
  m.WriteValue(0, b.data());
  // The false result zeroes the whole record, the four table addresses included, although the fake
  // still hands over its list.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(b.bytes[64 + i], 0);
}

TEST(CodeVar, ReferencesAndTheirText) {
  CVarFloat v(nullptr, "v");
  EXPECT_EQ(v.RefsText(), "");
  // The arguments are code offset, addend and stage. The text puts the stage first and leaves the
  // addend out, so this reference reads 1.10.
  v.AddRef(10, 0, 1);
  v.AddRef(3, 16, 2);
  EXPECT_EQ(v.RefsText(), "  1.10,2.3,\r\n");
  EXPECT_EQ(v.GetRefCount(), 2);
  EXPECT_EQ(v.GetRef(-1), nullptr);
  EXPECT_EQ(v.GetRef(2), nullptr);
  EXPECT_EQ(v.GetRef(1)->addend, 16);
  CVarInt other(nullptr, "o");
  v.CopyRefsTo(&other);
  EXPECT_EQ(other.GetRefs(), v.GetRefs());
  // Copying onto itself must neither empty the list nor double it.
  v.CopyRefsTo(&v);
  EXPECT_EQ(v.GetRefCount(), 2);
}

TEST(CodeVar, DumpTextByClass) {
  CVarInt i(nullptr, "i", 1, -2, 3, 4);
  EXPECT_EQ(i.DumpText(), "i={1,-2,3,4}\r\n");
  CVarDouble d(nullptr, "d", 0.5, 0, 0, 0);
  d.AddRef(4, 0, 3);
  EXPECT_EQ(d.DumpText(), "d={0.500000,0.000000,0.000000,0.000000}\r\n  3.4,\r\n");
  CVarFloatArray a(nullptr, "a", 16);
  EXPECT_EQ(a.DumpText(), "a[16]=Zero\r\n");
  a.SetMode(ARRAY_RANDOM);
  a.SetRange(-1, 1);
  EXPECT_EQ(a.DumpText(), "a[16]=rand(-1.000000,1.000000)\r\n");
  a.SetMode(ARRAY_FROM_INPUT);
  // In this mode the text has neither a value nor a line break, unlike the other modes.
  EXPECT_EQ(a.DumpText(), "a[16]");
  CVarIntArray ia(nullptr, "b", 2);
  ia.SetMode(ARRAY_CONSTANT);
  ia.SetLaneValue(0, -1);
  EXPECT_EQ(ia.DumpText(), "b[2]={-1,0,0,0}\r\n");
  ia.SetMode(ARRAY_RANDOM);
  EXPECT_EQ(ia.DumpText(), "b[2]=rand(-2147483648,2147483647)\r\n");
  CVarMemRef m(nullptr, "m");
  EXPECT_EQ(m.DumpText(), "m\r\n");
}

TEST(CodeVar, CloneKeepsClassNameOffsetAndReferencesButNotTheConnector) {
  CCompiledCode owner;
  FakeInput input;
  CVarIntArray a(nullptr, "a", 6);
  a.SetOffset(96);
  a.SetMode(ARRAY_FROM_INPUT);
  a.SetInputIndex(2);
  a.AddRef(1, 4, 0);
  a.SetConnector(&input);
  // Clone returns a plain pointer that the caller owns, hence the unique_ptr. The cast below then
  // checks that the class was kept.
  std::unique_ptr<CVar> copy(a.Clone(&owner));
  auto* c = dynamic_cast<CVarIntArray*>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetOwner(), &owner);
  EXPECT_EQ(c->GetName(), "a");
  EXPECT_EQ(c->GetOffset(), 96);
  EXPECT_EQ(c->GetCount(), 6);
  EXPECT_EQ(c->GetInputIndex(), 2);
  EXPECT_EQ(c->GetRefs(), a.GetRefs());
  EXPECT_EQ(c->GetConnector(), nullptr);

  CVarMemArrayRef m(nullptr, "m");
  m.SetInputIndex(4);
  std::unique_ptr<CVar> mc(m.Clone(&owner));
  EXPECT_EQ(dynamic_cast<CVarMemArrayRef*>(mc.get())->GetInputIndex(), 4);
  // The base class has no copy to give and returns null, so a caller that clones through CVar has
  // to allow for that.
  EXPECT_EQ(CVar(nullptr, "base", 0).Clone(&owner), nullptr);
}

TEST(CodeVar, LargeArrayWarningIsShownOnce) {
  // The flag is shared by the whole process and an earlier test may have set it, so the flag and
  // the logged messages are both cleared first.
  wb::ResetLargeArrayWarning();
  wb::TakeLoggedMessages();
  // 6000000 elements of 16 bytes are 96000000 bytes, still below the limit. The 7000000 floats
  // that follow are 112000000 bytes and go over it.
  CVarFloatArray small(nullptr, "s", 6000000);
  EXPECT_FALSE(wb::LargeArrayWarningShown());
  CVarFloatArray big1(nullptr, "a", 7000000);
  CVarDoubleArray big2(nullptr, "b", 7000000);
  // Cloning makes another large array, which must not bring the message up again.
  std::unique_ptr<CVar> clone(big1.Clone(nullptr));
  EXPECT_TRUE(wb::LargeArrayWarningShown());
  EXPECT_EQ(wb::TakeLoggedMessages().size(), 1u);
}

TEST(CodeVar, CreateCodeVarKnowsTheEightTypes) {
  for (int type = 1; type <= 8; ++type) {
    std::unique_ptr<CVar> v(CreateCodeVar(type, nullptr));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetType(), type);
  }
  // The types run from 1 to 8, and a number on either side gives null, so a caller has to check
  // the result.
  EXPECT_EQ(CreateCodeVar(0, nullptr), nullptr);
  EXPECT_EQ(CreateCodeVar(9, nullptr), nullptr);
}

}  // namespace
