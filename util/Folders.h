// Folders and file helpers that start-up, the export and many components share: the install,
// library, documents, application-data and private temporary folders, the paths of the export
// templates, unique and valid file names, whole-file reading and writing, recursive find, copy
// and delete, and running a program with its output collected through a pipe.
//
// Paths are Linux paths: the functions return "/"-separated paths and accept "\" as a
// separator as well wherever they split a path, so that paths stored by the Windows program
// still split where they should. The Windows shell folders map onto the XDG folders
// (GetShellFolderPath); the user's plug-in folders are ~/.vst3 and ~/.vst.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"

class CFile;

// The shell folder identifiers that the system asks for.
constexpr int CSIDL_PERSONAL = 0x0005;             // documents: $XDG_DOCUMENTS_DIR, else ~/Documents
constexpr int CSIDL_APPDATA = 0x001A;              // roaming application data: $XDG_DATA_HOME, else ~/.local/share
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;        // local application data: $XDG_STATE_HOME, else ~/.local/state
constexpr int CSIDL_PROGRAM_FILES = 0x0026;        // the user's plug-in root: the home folder
constexpr int CSIDL_PROGRAM_FILESX86 = 0x002A;     // the same
constexpr int CSIDL_FLAG_CREATE = 0x8000;

// --- folders ---

// Run mode 0: the folder two levels above the running program (build/bin/wirebench gives
// build); any other run mode, or when the program's path is unknown: empty.
CString GetInstallFolder();
void SetModulePath(const CString& path);
CString GetModulePath();
// The library path up to its last separator; empty when there is none.
CString GetModuleFolder();
// Created when missing; the install folder when there is none.
CString GetDocumentsFolder();
// The user's data folder: the application-data folder + "/Wirebench", made when missing; the
// install folder when there is none. Computed once; an empty answer is asked again next time.
CString GetUserDataFolder();
CString GetAppDataFolder();
// The folder of the identifier (created when missing, as CSIDL_FLAG_CREATE asks); empty for an
// identifier we do not know or a home folder we cannot find.
CString GetShellFolderPath(int csidl);
// Makes the private temporary folder of this process: a new folder of mode 0700 below the
// user's temporary folder ($TMPDIR, else /tmp), made with mkdtemp so that no other user can
// have placed or replaced it. Empty when it cannot be made.
CString CreateTempFolder();

// --- export templates and tools, below the install folder ---

// The program that an executable export copies: install folder + "/x64/wbprogram" ("/x86/" for
// x86), which the build makes. The templates of the other bitness than this program's come from
// the build tree of that bitness beside the install folder when the install folder lacks them
// (build32/ beside build/ or build-asan/, and the other way round).
CString GetExeTemplatePath(bool x64);
// Whether a program template of either bitness exists now.
bool ExecutableTemplateExists();
// Whether one existed when the editing environment started (RecordExecutableTemplate, called once
// after the run mode is set): the executable export is offered only then. False until recorded
// and in every other run mode.
bool ExecutableTemplatePresent();
void RecordExecutableTemplate();
void SetExecutableTemplatePresent(bool present);
CString GetVst2TemplatePath(bool x64);
// The plug-in library that a VST 3 export (and `wirebench bundle`) copies and appends a schematic
// to: install folder + "/x64/wbplugin.so" ("/x86/" for x86), which the build makes beside the
// program template. It is no bundle: without a schematic it is no product, and a host that
// scanned it would refuse it.
CString GetVst3TemplatePath(bool x64);
// The test host of a bitness that an export starts on a plug-in of that bitness: install folder +
// "/bin/wbvst3host" for this program's bitness; for the other, the one of the build tree of that
// bitness beside the install folder (build32/ beside build/ or build-asan/, and build/ beside
// build32/).
CString GetVstHostPath(bool x64);
CString GetUpxPath();
CString GetDefaultIconPath();

// --- paths and names ---

// The part before the last separator; empty for a bare name.
CString GetFolderOfPath(const CString& path);
// The part after the last separator; the whole path when it has none.
CString GetFileNameOfPath(const CString& path);
// Removes the extension (from the last ".", dot included) and returns it; empty when none.
CString SplitOffExtension(CString& path);
// The absolute form (relative to the working folder, "." and ".." resolved, links not
// followed); the path unchanged when that fails.
CString GetFullPath(const CString& path);
// Reserved device names get "fn_" in front; characters a file name may not hold become "_".
CString MakeValidFileName(const CString& name);
// While folder/name exists, name becomes base-1.ext, base-2.ext, ...
void MakeUniqueFileName(const CString& folder, CString& name);
// Appends "/" unless the path is empty or already ends in "/" or "\".
CString AddTrailingSeparator(const CString& path);

// --- files and folders ---

bool FileExists(const CString& path);
bool FolderExists(const CString& path);
// True when the path already existed; otherwise makes every missing level and answers false.
bool CreateFolderPath(const CString& path);
// Makes a folder path as CreateFolderPath does and, destroyed without Keep, removes again each
// folder it made that is still empty, the deepest first: a write into the folder that failed
// leaves no empty folders behind.
class CMadeFolders {
 public:
  explicit CMadeFolders(const CString& path);
  ~CMadeFolders();
  CMadeFolders(const CMadeFolders&) = delete;
  CMadeFolders& operator=(const CMadeFolders&) = delete;
  void Keep() { m_made.clear(); }
  // Why a level of the path could not be made ("cannot make FOLDER: Permission denied"); empty
  // when the whole path is there.
  const std::string& Why() const { return m_why; }

 private:
  std::vector<CString> m_made;  // the deepest first
  std::string m_why;
};
// Deletes the folder with everything in it. Symbolic links are removed, never followed, so
// nothing outside the folder is touched. Failures of single entries are skipped.
void DeleteFolderRecursive(const CString& folder);
// Copies a folder tree into an existing target folder; an existing file is replaced only with
// `overwrite`. Symbolic links are not followed.
void CopyFolderContents(const CString& source, const CString& target, bool overwrite);
void ListSubfoldersRecursive(const CString& folder, std::vector<std::pair<CString, int>>& list, int depth);
// Files below root/subPath whose extension is in the filter ("rb", "*.rb, *.TXT", or the
// normalised "@;.rb;.txt;"), searched `depth` levels deep; each found path relative to the root
// (with the root in front when `withRoot`).
void FindFilesRecursive(CString root, std::vector<CString>& list, CString filter, bool withRoot, CString subPath,
                        int depth);
// Appends the whole file (each 100-byte piece up to its first NUL) to the text; false when the
// path names no file that can be opened (a folder or a pipe included).
bool ReadTextFile(const CString& path, CString& text);
// Reads at most `length` bytes; length becomes the count read, or 0xFFFFFFFF when the buffer is
// null, length is 0 or the file cannot be opened.
void ReadFileIntoBuffer(const CString& path, BYTE* buffer, DWORD& length);
bool WriteTextFile(const CString& path, const CString& text, bool createFolder);
// Whether nobody holds the file locked for writing. Linux has no share modes, so this asks for
// an advisory read lock (an open-file-description lock, F_OFD_SETLK) on the whole file without
// waiting: a writer that holds a write lock on it (an fcntl or OFD lock) makes the answer
// false. Writers that take no lock are not seen. Throws the text "Assumed existing file,
// actually doesn't exist" (as const char*) for a missing path or a folder.
bool IsFileUnlocked(const CString& path);
bool IsZipFile(const CString& path);
bool IsZipStream(CFile* file);
// Free space of the file system that holds the path (all free blocks, not the caller's
// quota): kb limited to 2147483647, mb = kb / 1024, gb = kb / 2^20.
bool GetFreeDiskSpace(const CString& path, int& kb, int& mb, float& gb);

// Runs a program with an argument vector (posix_spawn: no shell ever reads it), no standard
// input, in `workFolder` when it is not empty. With `collectOutput` its standard output and
// standard error go into one pipe that is read to its end, and the call waits for the program;
// `pumpMessages` then dispatches the calling thread's waiting messages between reads. Otherwise
// the program runs on alone with its output discarded (a thread of ours reaps it). Answers the
// collected output; empty when the program cannot be started.
CString RunProcess(const CString& program, const std::vector<CString>& arguments, const CString& workFolder,
                   bool collectOutput, bool pumpMessages);
