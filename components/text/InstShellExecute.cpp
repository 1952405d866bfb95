// The shell-execute component.
#include "components/text/InstShellExecute.h"

#include <unistd.h>

#include <mutex>
#include <thread>
#include <vector>

#include "engine/OutsideWork.h"
#include "platform/ChildProcess.h"
#include "util/CommandLine.h"
#include "util/Folders.h"

namespace {

// A stored path as the file system takes it: backslashes become slashes.
CString ShellNativePath(CString path) {
  path.Replace('\\', '/');
  return path;
}

CString FolderOf(const CString& program) { return GetFolderOfPath(program); }

bool IsExecutableFile(const CString& path) { return ::access(path, X_OK) == 0 && !FolderExists(path); }

// What the desktop does with "open": the file's default program.
bool OpenWithDesktop(const CString& file) { return wb::StartDetachedProcess("xdg-open", {file}, CString()); }

}  // namespace

// One hidden run: the child and the thread that drains its output and waits for it.
struct CInstShellExecute::Run {
  wb::CChildProcess child;
  std::thread worker;
  std::mutex lock;
  bool done = false;
  bool success = false;

  ~Run() {
    bool finished;
    {
      std::lock_guard<std::mutex> guard(lock);
      finished = done;
    }
    if (!finished) child.Kill();
    if (worker.joinable()) worker.join();
  }
};

CInstShellExecute::CInstShellExecute(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstTickerBase<100>(typeId, parent, position) {}

CInstShellExecute::~CInstShellExecute() { m_run.reset(); }

bool CInstShellExecute::IsInputLinked(int i) {
  CConnectorIn* in = GetInput(i);
  return i != 2 && in && in->HasLinks();
}

void CInstShellExecute::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 2 || m_run) return;
  CConnectorIn* in0 = GetInput(0);
  CConnectorIn* in1 = GetInput(1);
  CConnectorIn* in3 = GetInput(3);
  const CString command = in0 ? in0->GetString(triggerId) : CString();
  const CString parameters = in1 ? in1->GetString(triggerId) : CString();
  const bool useShell = in3 && in3->GetBoolean(triggerId);
  const std::vector<CString> arguments = wb::SplitCommandLine(parameters);

  const auto fireNow = [this](bool started) {
    m_success = started;
    if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(NewTriggerId());
  };
  if (command == "open") {
    fireNow(OpenWithDesktop(ShellNativePath(parameters)));
    return;
  }
  if (command.Left(5) == "runas") {
    // Elevated, through the system's own asking for it; the working folder is the program's.
    CString program = command.Mid(5);
    program.TrimLeft();
    program = ShellNativePath(program);
    std::vector<CString> elevated{program};
    elevated.insert(elevated.end(), arguments.begin(), arguments.end());
    fireNow(wb::StartDetachedProcess("pkexec", elevated, FolderOf(program)));
    return;
  }
  const CString program = ShellNativePath(command);
  if (useShell) {
    const bool runnable = program.Find('/') < 0 || IsExecutableFile(program);
    fireNow(runnable ? wb::StartDetachedProcess(program, arguments, FolderOf(program)) : OpenWithDesktop(program));
    return;
  }

  auto run = std::make_unique<Run>();
  if (!run->child.Start(program, arguments, FolderOf(program))) {
    run->done = true;  // reported on the next tick, as a run that could not start
  } else {
    Run* r = run.get();
    // In flight until the child has ended and its result is in place.
    auto work = std::make_unique<wb::COutsideWork>();
    r->worker = std::thread([r, work = std::move(work)] {
      const int status = r->child.DrainAndWait();
      std::lock_guard<std::mutex> guard(r->lock);
      r->success = status == 0;
      r->done = true;
    });
  }
  m_run = std::move(run);
}

void CInstShellExecute::Tick() {
  if (!m_run) return;
  {
    std::lock_guard<std::mutex> guard(m_run->lock);
    if (!m_run->done) return;
    m_success = m_run->success;
  }
  m_run.reset();
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(NewTriggerId());
}
