// CInstStreamKind: the base of the built-in stream component kinds (oscillators, filters, delays,
// smoothers, maths, counters ...), whose per-sample work is a fixed assembler text of their own.
//
// A kind is a class with a static text function and a constructor that asks this base for code:
//
//     CString CInstStreamFoo::CodeText(int target) { ... }       // x64 and x86 texts
//
//     CInstStreamFoo::CInstStreamFoo(int typeId, CInstCustom* parent, Gdiplus::PointF position)
//         : CInstStreamKind(typeId, parent, position) {
//       UseKindCode("CInstStreamFoo", &CodeText);  // a clone of the cached code
//       BindHost("p_value", m_value.lanes);         // host pointers, once
//     }
//
// A kind whose code is its text alone (no host data, no handlers) is declared with
// WB_STREAM_FIXED_KIND(CInstStreamFoo) and defines only CodeText.
//
// and registers its text in components/stream/StreamKindTexts.cpp, where the tests find every
// key and assemble it for both targets. Everything else (offsets, compile passes, per-process
// initial values, retyping of adaptable pins) is CInstStreamBase's.
//
// The texts follow these rules:
//  - "in<i>" / "out<i>" name the float stream of input / output i; double streams are declared
//    ("streamdoublein in0;", "streamdoubleout out0;") and so are boolean inputs ("streamboolin").
//  - Code without a stage directive runs every sample in stage 2; stage 1 runs before all stage
//    2 code and stage 3 after it (delays read in 1 and write in 3); stage 0 once per rebuild.
//  - ecx holds the sample counter at entry (a voice's counter in voice code); code that runs every
//    2^k samples tests it ("test ecx,127;"). rbp is the data block. rax and xmm0..xmm7 are free;
//    rbx, rcx and rdx are pushed and popped around any other use.
//  - Declared variables ("float ramp=0;") are per process (and per voice) and get their initial
//    value at every process initialisation; host data behind a "p_" pointer is per component and
//    shared by every process that runs the code.
//  - Host data is reached through a "__const p_name;" pointer. x64 texts load its address
//    ("mov rax,p_name;movaps xmm0,[rax];"); x86 texts address it directly ("[p_name]").
//    StreamText::Host writes the right form for the target.
//  - Lane-wise table reads go through the x87 unit ("fld [rcx+rax*4]") with the table address
//    loaded by name ("mov rcx,sine;"; x86: "fld [sine+eax*4]").
//
// Host data that the code reads is written by the component's handlers without a lock, one
// aligned 32-bit lane at a time (HostLanes::Set); the code may see some lanes new and others old
// for one sample. Updates that change the meaning of a buffer (a delay's length) take the global
// engine mutex, under which the code runs.
#pragma once

#include <atomic>
#include <cstdint>

#include "components/stream/InstStreamBase.h"
#include "platform/CString.h"

// Four 16-byte aligned lanes of host data that compiled code reads through a "p_" pointer.
template <class T>
struct alignas(32) HostLanes {
  T lanes[4] = {};
  // Writes all four lanes, one aligned store each (never torn within a lane).
  void Set(T value) {
    for (T& lane : lanes) std::atomic_ref<T>(lane).store(value, std::memory_order_relaxed);
  }
  T Get(int lane = 0) const { return std::atomic_ref<T>(const_cast<T&>(lanes[lane])).load(std::memory_order_relaxed); }
};

class CInstStreamKind : public CInstStreamBase {
 public:
  using TextFn = CString (*)(int target);

  // A canonical row (an older id of the kind) constructs the kind's own id: the component is
  // saved under it from then on.
  CInstStreamKind(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  // The type id the kind is saved under for a requested id (the row's saved-as id for canonical
  // rows, else the id itself).
  static int KindTypeId(int typeId);
  // The variant word the id's row selects ("add", "lt", "floor" ...); empty when none.
  static CString VariantOf(int typeId);

 protected:
  // With an engine: a clone of the code cached under `key`, or `text(build target)` assembled
  // and cached under it. Without an engine the component has no code.
  void UseKindCode(const CString& key, TextFn text);
  void UseKindCode(const CString& key, const CString& text);
  // Binds a host pointer of the code to this component's data (nothing without code).
  void BindHost(const char* name, const void* address);
};

// A kind whose code is its text alone, cached under the class name.
#define WB_STREAM_FIXED_KIND(Name)                                                       \
  class Name : public CInstStreamKind {                                                  \
   public:                                                                               \
    Name(int typeId, CInstCustom* parent, Gdiplus::PointF position)                      \
        : CInstStreamKind(typeId, parent, position) {                                    \
      UseKindCode(#Name, &CodeText);                                                     \
    }                                                                                    \
    static CString CodeText(int target);                                                 \
  };

// Helpers for writing the texts of both targets.
namespace wb::streamtext {

// The memory operand of host data at `name` + displacement: on x64 it is "[reg+disp]" after the
// caller emitted Load(reg, name); on x86 "[name+disp]".
class Host {
 public:
  Host(int target, const char* reg, const char* name) : m_x64(target != 1), m_reg(reg), m_name(name) {}
  // "mov reg,name;" on x64, nothing on x86.
  CString Load() const;
  // The operand: "[reg]" / "[name]", with "+disp" when disp is not 0.
  CString At(int displacement = 0) const;
  // The operand with an index: "[reg+index]" / "[name+index]" (index such as "rax*4").
  CString Indexed(const char* index) const;

 private:
  bool m_x64;
  const char* m_reg;
  const char* m_name;
};

// "fld [table+index]" of a built-in table for the target: x64 "mov reg,table;fld [reg+index];"
// (the caller pushes reg where it is not free), x86 "fld [table+index];". `load` is "fld" or
// "dfld".
CString TableLoad(int target, const char* load, const char* reg, const char* table, const char* index);

// The text repeated for lanes 0..3, each "%d" of `pattern` replaced by the lane number.
CString EachLane(const char* pattern);

}  // namespace wb::streamtext
