#include "startup/ExportCommands.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "components/devices/DeviceLibraries.h"
#include "editor/items/ItemHandle.h"
#include "engine/EngineSchematic.h"
#include "model/LoadProgress.h"
#include "model/ModuleContents.h"
#include "model/InstCustom.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "platform/ReplacingFile.h"
#include "platform/Resources.h"
#include "platform/WindowBackend.h"
#include "startup/ExportDialogWindows.h"
#include "startup/ExportedProgram.h"
#include "startup/ProductFile.h"
#include "startup/Vst3App.h"
#include "util/Folders.h"

extern char** environ;

namespace wb {

namespace {

constexpr UINT kVst2Failed = 11199, kVst3Failed = 11201, kProgramInUse = 11206, kPluginInUse = 11207;
constexpr UINT kVst3Progress = 11200, kProgramProgress = 11202;
constexpr const char* kUpx = "/usr/bin/upx";
constexpr const char* kExeFailed = "Couldn't create Executable!";

// The arguments of a program as posix_spawn takes them, ended by a null.
std::vector<char*> SpawnArguments(const std::vector<CString>& argv) {
  std::vector<char*> args;
  for (const CString& a : argv) args.push_back(const_cast<char*>(a.GetString()));
  args.push_back(nullptr);
  return args;
}

// Starts a program with its arguments (no shell) in a session of its own, detached from our
// input, and does not wait for it. Its output and errors go to the log file when one is named
// (made anew, readable by the user alone), else nowhere. Answers 0 when it started, else the
// system's error number.
int Launch(const std::vector<CString>& argv, const CString& log = CString()) {
  std::vector<char*> args = SpawnArguments(argv);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (log.IsEmpty()) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, log.GetString(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
  }
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // Nothing else the editor holds open (pipes of whoever started it among them) goes along.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
  const bool started = error == 0;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // Nobody waits for it otherwise: a thread of its own reaps it when it ends, so that no zombie
  // of it stays until the editor ends.
  if (started) {
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
  return error;
}

// While the export runs on screen, its messages show in message windows over the editor (the
// platform's message box service logs them otherwise).
class ScopedMessageWindows {
 public:
  explicit ScopedMessageWindows(bool onScreen) {
    if (!onScreen) return;
    m_active = true;
    m_previous = SetMessageBoxHandler([](const CString& text, UINT type) {
      const int answer = ShowDialogBox(text, "Wirebench", type);
      return answer ? answer : DefaultMessageBoxAnswer(type);
    });
  }
  ~ScopedMessageWindows() {
    if (m_active) SetMessageBoxHandler(std::move(m_previous));
  }
  ScopedMessageWindows(const ScopedMessageWindows&) = delete;
  ScopedMessageWindows& operator=(const ScopedMessageWindows&) = delete;

 private:
  bool m_active = false;
  MessageBoxHandler m_previous;
};

// Where the test host that an export starts writes its levels and findings: the user's local
// state folder, Wirebench/NAME.vst3host.log (NAME the bundle's name); empty when that folder
// cannot be made.
CString TestHostLogPath(const CString& bundle) {
  const CString state = GetShellFolderPath(CSIDL_LOCAL_APPDATA);
  if (state.IsEmpty()) return CString();
  const CString folder = AddTrailingSeparator(state) + "Wirebench";
  CreateFolderPath(folder);
  if (!FolderExists(folder)) return CString();
  CString name = GetFileNameOfPath(bundle);
  if (name.Right(5) == ".vst3") name = name.Left(name.GetLength() - 5);
  return AddTrailingSeparator(folder) + name + ".vst3host.log";
}

// Runs a program with its arguments (no shell) to its end, its output (standard output and error)
// caught, the first 4096 bytes of it kept. Answers its exit status, -1 when it did not exit by
// itself, or -2 when it could not be started (the reason's errno in `startError`).
int RunCaught(const std::vector<CString>& argv, std::string& output, int& startError) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    startError = errno;
    return -2;
  }
  std::vector<char*> args = SpawnArguments(argv);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  startError = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (startError != 0) {
    ::close(pipeFds[0]);
    return -2;
  }
  char chunk[512];
  for (;;) {
    const ssize_t got = ::read(pipeFds[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (output.size() < 4096) output.append(chunk, std::min<size_t>(static_cast<size_t>(got), 4096 - output.size()));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Why the test host of the other bitness than this program's cannot run on this machine, in a
// user's words; empty when it can (its --help answers).
CString WhyHostCannotRun(const CString& host, bool x64) {
  std::string output;
  int startError = 0;
  const int status = RunCaught({host, "--help"}, output, startError);
  if (status == 0) return CString();
  const std::string kind = x64 ? "64-bit (x86-64)" : "32-bit (i386)";
  std::string why;
  if (status == -2 && startError == ENOEXEC) {
    why = "its kernel starts no " + kind + " programs";
  } else if (status == -2 && startError == ENOENT) {
    why = "it has no loader for " + kind + " programs (their C library is not installed)";
  } else if (status == -2) {
    why = "the system refused to start it (" + std::string(std::strerror(startError)) + ")";
  } else if (const size_t at = output.find("error while loading shared libraries: "); at != std::string::npos) {
    const size_t from = at + std::strlen("error while loading shared libraries: ");
    why = "it lacks the " + kind + " library " + output.substr(from, output.find(':', from) - from) + " that the host needs";
  } else {
    why = status < 0 ? std::string("the host ended at once, killed by a signal")
                     : "the host ended at once with status " + std::to_string(status);
    const std::string first = output.substr(0, output.find('\n'));
    if (!first.empty()) why += ": " + first;
  }
  return FormatString(
      "The %s test host (%s) was not started: this machine cannot run %s programs: %s.\n"
      "A plug-in loads only in a host of its own bitness. Run the %s test host on a system that runs %s programs%s.\n",
      x64 ? "64-bit" : "32-bit", host.GetString(), kind.c_str(), why.c_str(), x64 ? "64-bit" : "32-bit", kind.c_str(),
      x64 ? "" : " (for example inside the i386 system that scripts/chroot32 makes), as: wbvst3host BUNDLE --editor 3600");
}

// Writes a text as the whole of a log file (made anew, readable by the user alone).
bool WriteLog(const CString& log, const CString& text) {
  const int fd = ::open(log.GetString(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string& bytes = text.str();
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<size_t>(wrote);
  }
  ::close(fd);
  return done == bytes.size();
}

// Runs a program with its arguments (no shell) and waits for it; its output is ignored.
void RunAndWait(const std::vector<CString>& argv) {
  std::vector<char*> args = SpawnArguments(argv);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

// Writes one product under a progress object of the module's engine, with the progress dialog
// beside the view when there is one; answers the writer's code (kProductStopped after Cancel).
int WriteWithProgress(CInstCustom& module, UINT textId, const RECT* view, const std::function<int()>& write) {
  CSynth* engine = module.GetSynth();
  if (!engine) return write();
  CModuleStats stats;
  RootModuleOf(*engine)->GetContents()->CountComponents(stats, false);
  CLoadProgress progress(engine, stats.modules);
  std::unique_ptr<CProgressDlg> dialog;
  if (view) {
    dialog = std::make_unique<CProgressDlg>(*engine, LoadStringResource(textId));
    if (dialog->Open(*view)) progress.SetWindow(dialog.get());
  }
  const int code = write();
  progress.Finish();
  progress.SetWindow(nullptr);
  return code;
}

const char* Bitness(bool x64) { return x64 ? "64-bit" : "32-bit"; }

// Why the template of a product cannot be copied, or empty when it is there.
CString MissingTemplate(const CString& templatePath, bool x64, const char* kind) {
  if (FileExists(templatePath)) return CString();
  return FormatString("this build has no %s %s template (%s does not exist)", Bitness(x64), kind,
                      templatePath.GetString());
}

// The system's reason why nothing can be written at `target`, or empty when none shows: the
// target is a folder or a file that may not be written, or the nearest folder above it that
// exists (the export makes those below) takes no new entries ("/: Permission denied").
CString WhyNotWritable(const CString& target) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path path(target.str());
  if (fs::is_directory(path, error)) return std::strerror(EISDIR);
  if (fs::exists(path, error)) return ::access(path.c_str(), W_OK) == 0 ? CString() : CString(std::strerror(errno));
  fs::path folder = path.parent_path();
  while (!folder.empty() && folder != folder.parent_path() && !fs::exists(folder, error)) folder = folder.parent_path();
  if (folder.empty()) folder = ".";
  if (!fs::is_directory(folder, error)) return CString((folder.string() + ": " + std::strerror(ENOTDIR)).c_str());
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return CString((folder.string() + ": " + std::strerror(errno)).c_str());
  return CString();
}

// Why a product writer failed, by its code, with the system's reason: what keeps the target from
// being written where that shows, else the writer's own reason when it gave one.
CString WriteFailure(int code, const std::string& why, const CString& target) {
  CString text;
  switch (code) {
    case CArchiveWriter::kCopyFailed: text = "the template could not be copied there"; break;
    case CArchiveWriter::kFileError: text = "the file could not be written in full"; break;
    case CArchiveWriter::kNothingToWrite: return "there was nothing to write";
    default: text = FormatString("the writer failed (code %d)", code); break;
  }
  // What blocks the target itself (a file where a folder should be, a folder that takes no new
  // entries) names the cause more plainly than the step of the writer that met it.
  const CString reason = WhyNotWritable(target);
  if (!reason.IsEmpty()) return text + ": " + reason;
  return why.empty() ? text : text + " (" + why.c_str() + ")";
}

// The message that a product was not written: the failure's own text, then the file and why.
void ReportNotWritten(const CString& failure, const CString& target, const CString& why) {
  AfxMessageBox(failure + "\n" + target + ": " + why, MB_OK | MB_ICONWARNING);
}

// The first folder on the way down to `folder` that does not exist (the folder itself when only it
// is missing); empty when the folder exists.
CString FirstMissingFolder(const CString& folder) {
  if (folder.IsEmpty() || FolderExists(folder)) return CString();
  CString first = folder;
  for (CString up = GetFolderOfPath(first); !up.IsEmpty() && up != first && !FolderExists(up); up = GetFolderOfPath(up))
    first = up;
  return first;
}

// An export makes the folder it was given when it is missing; it then says so, naming the first
// folder it had to make, so that a mistyped path does not pass unseen.
void ReportMadeFolder(const CString& folder, const CString& first) {
  if (first.IsEmpty() || !FolderExists(folder)) return;
  AfxMessageBox(first == folder ? "The folder " + folder + " did not exist and was made."
                                : "The folder " + folder + " did not exist and was made, from " + first + " down.",
                MB_OK | MB_ICONINFORMATION);
}

bool ExportExeFile(CInstCustom& module, const CString& target, const CExeExportOptions& options, bool x64,
                   const RECT* view) {
  const CString missingFolder = FirstMissingFolder(options.m_folder);
  CString source = GetExeTemplatePath(x64);
  CString workCopy;
  if (FileExists(source) && options.m_applyUpx && FileExists(kUpx)) {
    // The packer works on a copy of the template; the archive goes after what it wrote.
    workCopy = AddTrailingSeparator(GetUserDataFolder()) + "exesrc";
    if (ReplaceFileWithCopy(workCopy.str(), source.str())) {
      RunAndWait({kUpx, "-q", workCopy});
      source = workCopy;
    }
  }
  std::vector<CString> missing;
  std::string why;
  const int code = WriteWithProgress(module, kProgramProgress, view, [&] {
    return WriteExeProduct(module, options, x64, source, target, &missing, &why);
  });
  if (!workCopy.IsEmpty()) {
    std::error_code ignored;
    std::filesystem::remove(workCopy.str(), ignored);
  }
  if (code == kProductStopped) return false;  // cancelled: no product and no message
  if (code != 0) {
    ReportNotWritten(kExeFailed, target, WriteFailure(code, why, target));
    return false;
  }
  ReportMadeFolder(options.m_folder, missingFolder);
  return true;
}

// The template is there (the caller checked).
bool ExportVst3File(CInstCustom& module, const CString& target, const CVst3ExportOptions& options, bool x64,
                    const RECT* view) {
  const CString source = GetVst3TemplatePath(x64);
  const CString missingFolder = FirstMissingFolder(options.m_folder);
  std::string why;
  const int code = WriteWithProgress(module, kVst3Progress, view, [&] {
    return WriteVst3Product(module, options, x64, source, target, nullptr, nullptr, nullptr, &why);
  });
  if (code == kProductStopped) return false;
  if (code != 0) {
    ReportNotWritten(LoadStringResource(kVst3Failed), target, WriteFailure(code, why, target));
    return false;
  }
  ReportMadeFolder(options.m_folder, missingFolder);
  return true;
}

// On screen, one message window ends the plug-in export: a line each for the plug-ins written
// (where), the notes and the test hosts not started (why). Nothing when nothing was written.
void SayWhatWasDone(const ExportResult& result, const std::vector<CString>& wrote) {
  if (wrote.empty()) return;
  CString text;
  for (const CString& line : wrote) text += line + "\n";
  for (const CString& note : result.notes) text += note + "\n";
  for (const ExportResult::HostNotStarted& host : result.hostsNotStarted)
    text += host.detail + (host.log.IsEmpty() ? CString() : " (" + host.log + ")") + "\n";
  AfxMessageBox(text.Left(text.GetLength() - 1), MB_OK | MB_ICONINFORMATION);
}

// The families of the export warning that have libraries on Linux, by their needs-library bit.
constexpr DeviceLibraryFamily kWarnedFamilies[] = {DeviceLibraryFamily::OpenCv, DeviceLibraryFamily::Phidgets,
                                                   DeviceLibraryFamily::LabJack, DeviceLibraryFamily::Ximea,
                                                   DeviceLibraryFamily::Owl, DeviceLibraryFamily::Ftdi,
                                                   DeviceLibraryFamily::Zigbee, DeviceLibraryFamily::VlcVideo};
constexpr DWORD kAllFamilies = 0x1FF;

// Shows one family's warning (its text and the web address of its hyperlink); answers whether its
// box that turns the warning off was checked.
using WarnFamily = std::function<bool(const CString& text, const CString& link)>;

// The hyperlink of a family's warning: Debian's search for the packages that hold its first file.
CString FamilyLink(const DeviceLibraryFamilyInfo& info) {
  if (info.files.empty() || info.files.front().names.empty()) return CString();
  return CString("https://packages.debian.org/search?searchon=contents&mode=exactfilename&suite=bookworm&arch=any&keywords=") +
         info.files.front().names.front();
}

void WarnDeviceLibrariesInModule(CInstCustom& module, DWORD& warned, DWORD& suppressed, const WarnFamily& warn) {
  for (CInst* component : module.GetContents()->GetComponents()) {
    if ((warned & kAllFamilies) == kAllFamilies) return;
    if (!component) continue;
    if (auto* inner = dynamic_cast<CInstCustom*>(component)) {
      WarnDeviceLibrariesInModule(*inner, warned, suppressed, warn);
      continue;
    }
    const DWORD bits = component->GetRequiredLibraries() & ~warned;
    for (DWORD bit = 1; bit <= 0x100; bit <<= 1) {
      if (!(bits & bit)) continue;
      for (DeviceLibraryFamily family : kWarnedFamilies) {
        const DeviceLibraryFamilyInfo& info = GetDeviceLibraryFamily(family);
        if (info.bit == bit && warn(LoadStringResource(info.messageId), FamilyLink(info))) suppressed |= bit;
      }
      warned |= bit;
    }
  }
}

// Whether a component inside the module (sub-modules included) needs one of `bits`.
bool ModuleNeeds(CInstCustom& module, DWORD bits) {
  for (CInst* component : module.GetContents()->GetComponents()) {
    if (!component) continue;
    if (auto* inner = dynamic_cast<CInstCustom*>(component)) {
      if (ModuleNeeds(*inner, bits)) return true;
    } else if (component->GetRequiredLibraries() & bits) {
      return true;
    }
  }
  return false;
}

// The vision components find their companion library beside the product that holds them: a
// product of a module with vision components gets a copy of the build's, of the product's own
// bitness (beside that bitness's plug-in template). A bitness whose tree has none copies nothing:
// the product then reports the missing library as anywhere else.
void CopyVisionCompanion(CInstCustom& module, const CString& target, bool x64) {
  if (!ModuleNeeds(module, kNeedsOpenCv)) return;
  const CString source = GetFolderOfPath(GetVst3TemplatePath(x64)) + "/libwbvision.so";
  if (!FileExists(source)) return;
  ReplaceFileWithCopy((GetFolderOfPath(target) + "/libwbvision.so").str(), source.str());
}

// "Launch on completion": a program is there to show its window, so it is started only where a
// display can show it (without one it would run on unseen until killed); the result says either.
void LaunchProgram(const CString& program, ExportResult& result) {
  const std::string noDisplay = WhyNoX11Display();
  if (!noDisplay.empty()) {
    result.programsNotStarted.push_back(
        {program, FormatString("there is no X display to show its window on (%s)", noDisplay.c_str())});
  } else if (const int error = Launch({program}); error != 0) {
    result.programsNotStarted.push_back({program, FormatString("it could not be started (%s)", std::strerror(error))});
  } else {
    result.programsStarted.push_back(program);
  }
}

}  // namespace

void CheckDeviceLibraries(CInstCustom& module, const DialogAnswers& answers, const RECT* view) {
  bool turnOff = false;
  for (const DialogAnswer& answer : answers)
    if (answer.id == 7509 && !answer.press) turnOff = answer.value == "1";
  const WarnFamily warn = [&](const CString& text, const CString& link) {
    if (view) return WarnDeviceLibraryOnScreen(text, link, *view);
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    return turnOff;
  };
  CAppSettings& settings = GetAppSettings();
  DWORD warned = static_cast<DWORD>(settings.m_hideDllWarning), suppressed = warned;
  WarnDeviceLibrariesInModule(module, warned, suppressed, warn);
  if (suppressed != static_cast<DWORD>(settings.m_hideDllWarning)) {
    settings.m_hideDllWarning = static_cast<int>(suppressed);
    settings.SaveValue("Hide DLL Warning");
  }
}

bool CheckExportTarget(const CString& path, UINT lockedMessage, const DialogAnswers& answers, const RECT* view) {
  if (!FileExists(path)) return true;
  if (IsFileUnlocked(path)) return view ? ConfirmOverwriteOnScreen(path, *view) : ConfirmOverwrite(path, answers);
  AfxMessageBox(FormatString(LoadStringResource(lockedMessage).GetString(), path.GetString()), MB_OK | MB_ICONWARNING);
  return false;
}

ExportResult ExportExecutable(CInstCustom& module, const DialogAnswers& answers, const RECT* view) {
  ExportResult result;
  if (!ExecutableTemplateExists()) return result;
  const ScopedMessageWindows messages(view != nullptr);
  CExportExecutableDlg dialog(module);
  if ((view ? RunExportExecutableOnScreen(dialog, *view) : dialog.RunHeadless(answers)) != kDialogOk) {
    result.notConfirmed = dialog.GetWhyNotConfirmed();
    return result;
  }
  CheckDeviceLibraries(module, answers, view);
  const CExeExportOptions records[2] = {GetAppSettings().m_exe[0], GetAppSettings().m_exe[1]};
  const CString targets[2] = {GetProgramTargetPath(records[0], ""), GetProgramTargetPath(records[1], " (64)")};
  for (int b = 0; b < 2; ++b)
    if (records[b].m_export) {
      ++result.chosen;
      if (!CheckExportTarget(targets[b], kProgramInUse, answers, view)) return result;
    }
  if (result.chosen == 0) return result;
  result.confirmed = true;
  for (int b = 0; b < 2; ++b) {
    if (!records[b].m_export) continue;
    const CString missing = MissingTemplate(GetExeTemplatePath(b == 1), b == 1, "program");
    if (!missing.IsEmpty()) {
      ReportNotWritten(kExeFailed, targets[b], missing);
      result.skipped.push_back(targets[b]);
      continue;
    }
    if (!ExportExeFile(module, targets[b], records[b], b == 1, view)) continue;
    CopyVisionCompanion(module, targets[b], b == 1);
    result.written.push_back(targets[b]);
    if (records[b].m_launch) LaunchProgram(targets[b], result);
  }
  return result;
}

ExportResult ExportPlugin(CInstCustom& module, const DialogAnswers& answers, const RECT* view) {
  ExportResult result;
  const ScopedMessageWindows messages(view != nullptr);
  CExportVst dialog(module);
  if ((view ? RunExportPluginOnScreen(dialog, *view) : dialog.RunHeadless(answers)) != kDialogOk) {
    result.notConfirmed = dialog.GetWhyNotConfirmed();
    return result;
  }
  const int kind = dialog.GetKind();
  // Said once a plug-in of that class id was written: an export that wrote none made nothing new
  // for hosts.
  CString newClassId;
  if (dialog.IsClassIdNew())
    newClassId = FormatString("\"%s\" is a new plug-in to hosts: class id %s.",
                              GetAppSettings().m_vst3[0].m_name.GetString(), dialog.GetClassIdText().GetString());
  CheckDeviceLibraries(module, answers, view);
  CAppSettings& settings = GetAppSettings();
  CString targets[2];
  bool chosen[2];
  for (int b = 0; b < 2; ++b) {
    const CString suffix = b == 1 ? " (64)" : "";
    chosen[b] = kind == 1 ? settings.m_vst2[b].m_export : settings.m_vst3[b].m_export;
    targets[b] = kind == 1 ? GetVst2TargetPath(settings.m_vst2[b], suffix)
                           : GetVst3BundleTargetPath(settings.m_vst3[b], suffix, b == 1);
  }
  for (int b = 0; b < 2; ++b)
    if (chosen[b]) {
      ++result.chosen;
      if (!CheckExportTarget(targets[b], kPluginInUse, answers, view)) return result;
    }
  if (result.chosen == 0) return result;
  result.confirmed = true;
  std::vector<CString> wrote;  // a line for each plug-in written
  for (int b = 0; b < 2; ++b) {
    if (!chosen[b]) continue;
    // A record whose template this build does not make is skipped with the reason (there is no
    // VST 2 template on Linux); the others are still written.
    const CString missing = kind == 1 ? MissingTemplate(GetVst2TemplatePath(b == 1), b == 1, "VST 2 plug-in")
                                      : MissingTemplate(GetVst3TemplatePath(b == 1), b == 1, "VST 3 plug-in");
    if (!missing.IsEmpty() || kind == 1) {
      ReportNotWritten(LoadStringResource(kind == 1 ? kVst2Failed : kVst3Failed), targets[b],
                       missing.IsEmpty() ? CString("no VST 2 plug-in is written on Linux") : missing);
      result.skipped.push_back(targets[b]);
      continue;
    }
    if (!ExportVst3File(module, targets[b], settings.m_vst3[b], b == 1, view)) continue;
    CopyVisionCompanion(module, targets[b], b == 1);
    result.written.push_back(targets[b]);
    const CString bundle = GetFolderOfPath(GetFolderOfPath(GetFolderOfPath(targets[b])));
    wrote.push_back(FormatString("The %s plug-in was written to %s.", Bitness(b == 1), bundle.GetString()));
    // Our test host of the plug-in's bitness shows its editor; the bundle is three folders above
    // its library. A host of the other bitness than this program's is first asked whether it
    // runs here at all: if not, its log says why instead of what loading the plug-in found.
    const CString host = GetVstHostPath(b == 1);
    if (settings.m_vst3[b].m_launchHost && FileExists(host)) {
      const CString log = TestHostLogPath(bundle);
      const CString why = (b == 1) != (sizeof(void*) == 8) ? WhyHostCannotRun(host, b == 1) : CString();
      // The host is there to show the plug-in's editor: without a display it would only end at
      // once, so it is not started, and that is said rather than a start reported.
      const std::string noDisplay = why.IsEmpty() ? WhyNoX11Display() : std::string();
      if (!why.IsEmpty()) {
        result.hostsNotStarted.push_back(
            {"this machine cannot run it", WriteLog(log, why) ? log : CString(), why.Left(why.Find('\n'))});
      } else if (!noDisplay.empty()) {
        const CString reason = FormatString("there is no X display to show the plug-in's editor on (%s)", noDisplay.c_str());
        const CString text = FormatString("The test host (%s) was not started: %s.\n", host.GetString(), reason.GetString());
        result.hostsNotStarted.push_back({reason, WriteLog(log, text) ? log : CString(), text.Left(text.Find('\n'))});
      } else if (Launch({host, bundle, "--editor", "3600"}, log) == 0) {
        result.hostLogs.push_back(log);
      }
    }
  }
  if (!newClassId.IsEmpty() && !result.written.empty()) result.notes.insert(result.notes.begin(), newClassId);
  if (view) SayWhatWasDone(result, wrote);
  return result;
}

void InstallModuleExportCommands() {
  SetModuleExportCommands({[](CInstCustom& module, const RECT& view) { ExportExecutable(module, {}, &view); },
                           [](CInstCustom& module, const RECT& view) { ExportPlugin(module, {}, &view); }});
}

}  // namespace wb
