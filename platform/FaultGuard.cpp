// The fault guard around calls into generated code: process-wide handlers for the four fault
// signals that jump back into the innermost guard of the faulting thread, or pass the signal on
// to the handler that was there before.
#include "platform/FaultGuard.h"

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <ucontext.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

struct Guard {
  sigjmp_buf jump;
  wb::GuardedFault fault;
  const wb::FaultDetour* detour = nullptr;
  bool detoured = false;  // the stub runs: its fault ends the call
  int jumpSignal = 0;     // the signal whose handler jumped back (blocked until RunGuarded unblocks it)
};

thread_local Guard* t_guard = nullptr;

struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];
std::once_flag g_installed;

struct sigaction* PreviousAction(int sig) {
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
    if (kSignals[i] == sig) return &g_previous[i];
  return nullptr;
}

const void* FaultingInstruction(void* context) {
#if defined(__x86_64__)
  return reinterpret_cast<const void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return reinterpret_cast<const void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_EIP]);
#else
  return nullptr;
#endif
}

void ResumeAt(void* context, const void* address) {
#if defined(__x86_64__)
  static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP] = reinterpret_cast<greg_t>(address);
#elif defined(__i386__)
  static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_EIP] = reinterpret_cast<greg_t>(address);
#endif
}

bool InRange(const void* at, const void* begin, const void* end) {
  const auto a = reinterpret_cast<uintptr_t>(at);
  return a >= reinterpret_cast<uintptr_t>(begin) && a < reinterpret_cast<uintptr_t>(end);
}

// A fault to take the detour for: the first one inside one of its ranges.
bool Detours(const Guard& guard, const void* at) {
  const wb::FaultDetour* d = guard.detour;
  if (!d || guard.detoured || !d->stub) return false;
  return InRange(at, d->ranges[0][0], d->ranges[0][1]) || InRange(at, d->ranges[1][0], d->ranges[1][1]);
}

void Handler(int sig, siginfo_t* info, void* context) {
  if (Guard* guard = t_guard) {
    const void* at = FaultingInstruction(context);
    if (!guard->detoured) {
      guard->fault.signal = sig;
      guard->fault.address = at;
      guard->fault.dataAddress = (sig == SIGSEGV || sig == SIGBUS) ? info->si_addr : nullptr;
      if (Detours(*guard, at)) {
        // Returning resumes the thread at the stub, every register as it was.
        guard->detoured = true;
        ResumeAt(context, guard->detour->stub);
        return;
      }
    }
    guard->jumpSignal = sig;
    siglongjmp(guard->jump, 1);
  }
  // Not ours: hand the signal to the former handler. A default or ignored disposition is put
  // back, and returning re-runs the faulting instruction under it.
  struct sigaction* previous = PreviousAction(sig);
  if (previous && (previous->sa_flags & SA_SIGINFO) && previous->sa_sigaction) {
    previous->sa_sigaction(sig, info, context);
  } else if (previous && previous->sa_handler != SIG_DFL && previous->sa_handler != SIG_IGN) {
    previous->sa_handler(sig);
  } else {
    signal(sig, SIG_DFL);
  }
}

void InstallHandlers() {
  struct sigaction action = {};
  action.sa_sigaction = Handler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
    sigaction(kSignals[i], &action, &g_previous[i]);
}

// An alternate signal stack for the thread, so that generated code that overflows the stack
// still reaches the handler. Made on the first guarded call of a thread that has none; removed
// when the thread ends.
class AltStack {
 public:
  void Ensure() {
    if (m_memory) return;
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
    m_memory = std::malloc(kSize);
    if (!m_memory) return;
    stack_t ss = {};
    ss.ss_sp = m_memory;
    ss.ss_size = kSize;
    if (sigaltstack(&ss, nullptr) != 0) {
      std::free(m_memory);
      m_memory = nullptr;
    }
  }
  ~AltStack() {
    if (!m_memory) return;
    stack_t ss = {};
    ss.ss_flags = SS_DISABLE;
    sigaltstack(&ss, nullptr);
    std::free(m_memory);
  }

 private:
  static constexpr size_t kSize = 64 * 1024;
  void* m_memory = nullptr;
};

thread_local AltStack t_altStack;
// Whether this thread has made sure of the handlers and its alternate stack (a plain flag, so
// that the guarded calls after the first take no look at either).
thread_local bool t_ready = false;

// The floating-point control state that generated code may leave changed when it faults.
struct FpuState {
#if defined(__x86_64__) || defined(__i386__)
  uint32_t mxcsr;
  uint16_t x87Control;
  void Save() {
    __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
    __asm__ volatile("fnstcw %0" : "=m"(x87Control));
  }
  void Restore() {
    __asm__ volatile("fninit");  // drops whatever the code left on the x87 stack
    __asm__ volatile("fldcw %0" : : "m"(x87Control));
    __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
  }
#else
  void Save() {}
  void Restore() {}
#endif
};

}  // namespace

namespace wb {

bool RunGuarded(void (*fn)(void*), void* context, GuardedFault* fault) {
  if (!t_ready) {
    std::call_once(g_installed, InstallHandlers);
    t_altStack.Ensure();
    t_ready = true;
  }

  Guard guard;
  Guard* outer = t_guard;
  FpuState fpu;
  fpu.Save();
  // The signal mask is not saved (that would cost a system call on every guarded call): the
  // handler's signal, blocked while the handler runs, is unblocked after the jump instead.
  if (sigsetjmp(guard.jump, 0) == 0) {
    t_guard = &guard;
    fn(context);
    t_guard = outer;
    if (fault) *fault = GuardedFault();
    return true;
  }
  t_guard = outer;
  sigset_t caught;
  sigemptyset(&caught);
  sigaddset(&caught, guard.jumpSignal);
  pthread_sigmask(SIG_UNBLOCK, &caught, nullptr);
  fpu.Restore();
  if (fault) *fault = guard.fault;
  return false;
}

void SetFaultDetour(const FaultDetour* detour) {
  if (Guard* guard = t_guard) guard->detour = detour;
}

}  // namespace wb
