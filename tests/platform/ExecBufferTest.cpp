// Executable buffers and the fault guard: hand-written machine code (encodings as GNU as gives
// them) called through ms_abi pointers, pages that are never writable and executable at once,
// and faults inside generated code that end the call instead of the process.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdint>
#include <vector>

#include "platform/ExecMemory.h"
#include "platform/FaultGuard.h"

namespace {

using IntFn = int(__attribute__((ms_abi)) *)(int);
using PtrFn = void*(__attribute__((ms_abi)) *)(int, void*);

wb::ExecBuffer Code(std::vector<BYTE> bytes) {
  wb::ExecBuffer buffer(bytes.size());
  EXPECT_TRUE(buffer.Assign(bytes.data(), bytes.size()));
  return buffer;
}

TEST(ExecBuffer, RunsCodeWithTheWindowsCallingConvention) {
  wb::ExecBuffer first = Code({0x89, 0xC8, 0xC3});  // mov eax, ecx; ret
  EXPECT_EQ(first.Entry<IntFn>()(1234), 1234);
  EXPECT_EQ(first.Entry<IntFn>()(-7), -7);

  int marker = 0;
  wb::ExecBuffer second = Code({0x48, 0x89, 0xD0, 0xC3});  // mov rax, rdx; ret
  EXPECT_EQ(second.Entry<PtrFn>()(0, &marker), &marker);
}

TEST(ExecBuffer, StartsAsOneRetAndRoundsToPages) {
  wb::ExecBuffer buffer(10);
  ASSERT_FALSE(buffer.IsEmpty());
  EXPECT_EQ(buffer.Capacity(), wb::PageSize());
  EXPECT_TRUE(buffer.IsSealed());
  EXPECT_EQ(buffer.Size(), 1u);
  EXPECT_EQ(buffer.Data()[0], 0xC3);
  buffer.Entry<wb::CodeEntry>()(0, nullptr);  // returns at once

  std::vector<BYTE> tooBig(buffer.Capacity() + 1, 0x90);
  EXPECT_FALSE(buffer.Assign(tooBig.data(), tooBig.size()));

  wb::ExecBuffer moved = std::move(buffer);
  EXPECT_TRUE(buffer.IsEmpty());
  EXPECT_EQ(moved.Data()[0], 0xC3);
  EXPECT_EQ(buffer.Entry<wb::CodeEntry>(), nullptr);
}

TEST(ExecBuffer, PagesAreNeverWritableAndExecutableAtOnce) {
  wb::ExecBuffer buffer = Code({0xC3});
  wb::GuardedFault fault;
  BYTE* sealed = const_cast<BYTE*>(buffer.Data());
  EXPECT_FALSE(wb::RunGuarded([&] { *reinterpret_cast<volatile BYTE*>(sealed) = 0x90; }, &fault));
  EXPECT_EQ(fault.signal, SIGSEGV);
  EXPECT_EQ(fault.dataAddress, sealed);

  BYTE* open = buffer.BeginWrite();
  ASSERT_EQ(open, sealed);
  EXPECT_EQ(buffer.Entry<wb::CodeEntry>(), nullptr);  // no entry while open
  auto entry = reinterpret_cast<wb::CodeEntry>(open);
  EXPECT_FALSE(wb::RunGuarded([&] { entry(0, nullptr); }, &fault));
  EXPECT_EQ(fault.signal, SIGSEGV);
  EXPECT_EQ(fault.address, open);

  open[0] = 0x89;
  open[1] = 0xC8;
  open[2] = 0xC3;
  ASSERT_TRUE(buffer.Seal(3));
  EXPECT_EQ(buffer.Entry<IntFn>()(5), 5);
}

TEST(FaultGuard, FaultsEndTheCallAndNameTheInstruction) {
  struct Case {
    const char* what;
    std::vector<BYTE> code;
    int signal;
    int offset;  // of the faulting instruction
  };
  const Case cases[] = {
      {"read through a null pointer", {0x8B, 0x01, 0xC3}, SIGSEGV, 0},     // mov eax, [rcx]; ret
      {"undefined instruction", {0x90, 0x0F, 0x0B}, SIGILL, 1},            // nop; ud2
      {"integer division by zero", {0x31, 0xC9, 0x99, 0xF7, 0xF9, 0xC3}, SIGFPE, 3},  // xor ecx, ecx; cdq; idiv ecx
      {"stack overflow", {0x50, 0xEB, 0xFD}, SIGSEGV, 0},                  // l: push rax; jmp l
  };
  for (const Case& c : cases) {
    wb::ExecBuffer buffer = Code(c.code);
    auto entry = buffer.Entry<wb::CodeEntry>();
    wb::GuardedFault fault;
    EXPECT_FALSE(wb::RunGuarded([&] { entry(0, nullptr); }, &fault)) << c.what;
    EXPECT_EQ(fault.signal, c.signal) << c.what;
    EXPECT_EQ(fault.address, buffer.Data() + c.offset) << c.what;
  }
  // The thread goes on as before: a later guarded call runs normally.
  wb::ExecBuffer ok = Code({0x89, 0xC8, 0xC3});
  int result = 0;
  wb::GuardedFault fault;
  EXPECT_TRUE(wb::RunGuarded([&] { result = ok.Entry<IntFn>()(9); }, &fault));
  EXPECT_EQ(result, 9);
  EXPECT_EQ(fault.signal, 0);
}

TEST(FaultGuard, RestoresTheSseControlWordAfterAFault) {
  wb::ExecBuffer buffer = Code({0x0F, 0xAE, 0x11, 0x0F, 0x0B});  // ldmxcsr [rcx]; ud2
  auto entry = reinterpret_cast<void(__attribute__((ms_abi)) *)(const uint32_t*)>(const_cast<BYTE*>(buffer.Data()));
  uint32_t before, after;
  __asm__ volatile("stmxcsr %0" : "=m"(before));
  const uint32_t roundTowardZero = before | 0x6000;
  EXPECT_FALSE(wb::RunGuarded([&] { entry(&roundTowardZero); }));
  __asm__ volatile("stmxcsr %0" : "=m"(after));
  EXPECT_EQ(after, before);
}

TEST(FaultGuard, NestedGuardsEachCatchTheirOwnFault) {
  wb::ExecBuffer bad = Code({0x0F, 0x0B});
  auto entry = bad.Entry<wb::CodeEntry>();
  bool innerCaught = false;
  wb::GuardedFault outerFault;
  bool outerReturned = wb::RunGuarded([&] {
    innerCaught = !wb::RunGuarded([&] { entry(0, nullptr); });
    entry(0, nullptr);  // the outer guard is in force again
  }, &outerFault);
  EXPECT_TRUE(innerCaught);
  EXPECT_FALSE(outerReturned);
  EXPECT_EQ(outerFault.signal, SIGILL);
}

}  // namespace

namespace {

// A fault inside a detour's ranges resumes at its stub with the registers as they were (here eax,
// which the stub stores through rdx); the call then ends with the first fault as its record, also
// when the stub itself faults. Outside the ranges, or without a detour, the call ends at once.
TEST(FaultGuard, ADetourRunsItsStubWithTheRegistersOfTheFault) {
  const wb::ExecBuffer buffer = Code({
      0xB8, 0x2A, 0x00, 0x00, 0x00,  // 0: mov eax, 42
      0x0F, 0x0B,                    // 5: ud2
      0xC3,                          // 7: ret
      0x89, 0x02,                    // 8: mov [rdx], eax (the stub)
      0x0F, 0x0B,                    // 10: ud2
      0x89, 0x01,                    // 12: mov [rcx], eax (a stub that faults: rcx is 0)
  });
  const BYTE* at = buffer.Data();
  auto entry = buffer.Entry<PtrFn>();
  struct Case {
    const char* what;
    bool detour;
    int begin, end, stub;
    int stored;  // what the stub leaves in the marker (0: it did not run)
  };
  const Case cases[] = {
      {"a fault inside the range", true, 0, 7, 8, 42},
      {"a fault outside the range", true, 6, 7, 8, 0},
      {"no detour", false, 0, 0, 0, 0},
      {"a stub that faults", true, 0, 7, 12, 0},
      {"a fault inside the range again", true, 0, 7, 8, 42},
  };
  for (const Case& c : cases) {
    wb::FaultDetour detour;
    detour.ranges[0][0] = at + c.begin;
    detour.ranges[0][1] = at + c.end;
    detour.stub = at + c.stub;
    int marker = 0;
    wb::GuardedFault fault;
    EXPECT_FALSE(wb::RunGuarded([&] {
      if (c.detour) wb::SetFaultDetour(&detour);
      entry(0, &marker);
    }, &fault)) << c.what;
    EXPECT_EQ(marker, c.stored) << c.what;
    EXPECT_EQ(fault.signal, SIGILL) << c.what;
    EXPECT_EQ(fault.address, at + 5) << c.what;
  }
  // The detour ended with its call.
  int marker = 0;
  EXPECT_FALSE(wb::RunGuarded([&] { entry(0, &marker); }));
  EXPECT_EQ(marker, 0);
}

}  // namespace
