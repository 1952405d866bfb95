// ConsoleOut, the global functions and the prelude of the Ruby thread.
#include "ruby/RubyPrelude.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/EditorSessionFace.h"
#include "engine/EnginePhases.h"
#include "engine/EngineSchematic.h"
#include "engine/TeachingGoal.h"
#include "model/TimedEvent.h"
#include "platform/Debug.h"
#include "platform/MessageBox.h"
#include "platform/SoundPlayer.h"
#include "ruby/RubyConsole.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyPlaybackClasses.h"
#include "ruby/RubyScriptOwner.h"
#include "util/Folders.h"
#include "ruby/RubyApi.h"

namespace wb {

namespace {

// Gives scripts their output object, a set of functions that need no receiver, and their library
// search path. Calls from a script find the console, component or engine they concern through the
// interpreter, and each lookup may come back null, which the callers test. Cursor changes and
// messageBox are handed to the interpreter as timed GUI events, while alert and playSound act
// during the call. The prelude is Ruby source that creates a ConsoleOut as soon as it is
// evaluated, so that class must be defined first; the lambda it yields then receives the folders
// as arguments.
constexpr UINT kDefButton4 = 0x300;

// The component whose event runs (global functions are no methods of RubyEdit).
IRubyScriptOwner* CurrentOwner(VALUE self) {
  CRubyInterpreter* host = GetRubyInterpreterPointer();
  return host ? host->GetScriptComponent(self) : nullptr;
}

CSynth* CurrentEngine(VALUE self) {
  // Either step can yield null: no interpreter or component, or a component without an engine.
  // Callers need only this one test.
  IRubyScriptOwner* owner = CurrentOwner(self);
  return owner ? owner->GetScriptEngine() : nullptr;
}

CRubyConsole* CurrentConsole() {
  CRubyInterpreter* host = GetRubyInterpreterPointer();
  return host ? host->GetCurrentConsole() : nullptr;
}

CString Slashes(CString path) {
  // Works on its own copy, so the caller's path keeps its backslashes.
  path.Replace('\\', '/');
  return path;
}

// --- ConsoleOut ------------------------------------------------------------------------------

VALUE ConsoleWrite(VALUE self, VALUE text) {
  CRubyConsole* console = CurrentConsole();
  // Without a current console the text is dropped and the script carries on.
  if (!console) return Qnil;
  console->Write(RubyValueToString(text));
  // The component then shows the new text.
  CRubyInterpreter* host = GetRubyInterpreterPointer();
  if (IRubyScriptOwner* owner = host ? host->GetCurrentOwner() : nullptr) owner->MessagesChanged();
  return Qnil;
}

VALUE ConsoleClear(VALUE self) {
  if (CRubyConsole* console = CurrentConsole()) console->Clear();
  return Qnil;
}

VALUE ConsoleSetMaxLines(VALUE self, VALUE lines) {
  if (CRubyConsole* console = CurrentConsole()) console->SetMaxLines(RubyValueToInt(lines));
  return Qnil;
}

VALUE ConsoleMaxLines(VALUE self) {
  CRubyConsole* console = CurrentConsole();
  return INT2NUM(console ? console->GetMaxLines() : 0);
}

VALUE ConsoleToS(VALUE self) {
  CRubyConsole* console = CurrentConsole();
  return CStringToRubyString(console ? console->GetText() : CString());
}

// Nothing is buffered in this class, since write hands its text straight on. The method exists so
// that code calling $stdout.flush works, and it answers self as Ruby's own streams do.
VALUE ConsoleFlush(VALUE self) { return self; }

// Goes through Ruby's method lookup and not straight to ConsoleWrite, so a script that redefines
// write changes this method too.
VALUE ConsoleSysWrite(VALUE self, VALUE text) { return rb_funcall(self, rb_intern("write"), 1, text); }

VALUE ConsoleWriteNonblock(int argc, VALUE* argv, VALUE self) {
  VALUE text = Qnil;
  VALUE options = Qnil;
  // One required argument and optional keywords. Options such as exception: false are accepted for
  // the sake of callers written for real streams, and then ignored.
  rb_scan_args(argc, argv, "1:", &text, &options);
  return rb_funcall(self, rb_intern("write"), 1, text);
}

VALUE ConsoleAppend(VALUE self, VALUE text) {
  rb_funcall(self, rb_intern("write"), 1, text);
  // write answers nil, so self must be returned here for chains such as $stdout << a << b.
  return self;
}

// --- global functions ------------------------------------------------------------------------

VALUE GlobalAlert(VALUE self, VALUE value) {
  // The box is opened from within the call, so the script waits until the user closes it;
  // messageBox queues an event and returns at once.
  AfxMessageBox(RubyValueToString(value).GetString(), MB_OK);
  return Qnil;
}

VALUE GlobalShowCursor(VALUE self, VALUE flag) {
  // Only false hides the cursor; nil and 0 count as true here. A non-null engine also proves that
  // the interpreter pointer used next is not null, because the lookup went through it.
  if (CSynth* engine = CurrentEngine(self))
    GetRubyInterpreterPointer()->AddGuiEvent(new CTimedEventShowCursor(PhasesOf(*engine).GetEventTime(), flag != Qfalse));
  return Qnil;
}

VALUE GlobalMessageBox(int argc, VALUE* argv, VALUE self) {
  if (argc == 0) return Qnil;
  IRubyScriptOwner* owner = CurrentOwner(self);
  CSynth* engine = owner ? owner->GetScriptEngine() : nullptr;
  // Without an engine or an open schematic view nothing is queued and the script gets nil. True
  // means only that the box was queued, not what the user chose.
  if (!engine || !SessionOf(*engine).GetSchematicView()) return Qnil;
  auto* event = new CTimedEventMessageBox;
  event->m_time = PhasesOf(*engine).GetEventTime();
  // A single argument is the text. With more, the order is request id, text, caption, options:
  // messageBox(7, "Save?", "Project", "yesno question") has id 7 and a Yes/No box with a question
  // icon.
  if (argc == 1) {
    event->m_text = RubyValueToString(argv[0]);
  } else {
    event->m_requestId = RubyValueToInt(argv[0]);
    event->m_text = RubyValueToString(argv[1]);
  }
  event->m_caption = argc >= 3 ? RubyValueToString(argv[2]) : CString("Alert");
  event->m_style = argc >= 4 ? MessageBoxStyleFromOptions(RubyValueToString(argv[3])) : MB_OK;
  event->m_owner = owner->GetComponent();
  GetRubyInterpreterPointer()->AddGuiEvent(event);
  return Qtrue;
}

// The sound output of the platform layer: "SYNC" waits until the sound has played, "LOOP" plays
// it again and again until the next sound, anything else plays it once in the background.
void PlaySoundAt(const CString& path, const CString& mode) {
  const wb::SoundMode how = mode == "SYNC" ? wb::SoundMode::Sync : mode == "LOOP" ? wb::SoundMode::Loop : wb::SoundMode::Async;
  // An empty path names no file, so its failure is not worth a debug line.
  if (!wb::PlaySoundFile(path, how) && !path.IsEmpty())
    OutputDebugString(FormatString("playSound: %s is no WAV file that can be played\n", path.GetString()));
}

VALUE GlobalPlaySound(int argc, VALUE* argv, VALUE self) {
  const CString file = argc > 0 ? RubyValueToString(argv[0]) : CString();
  if (file.IsEmpty()) {
    PlaySoundAt(CString(), CString("SYNC"));
    return Qtrue;
  }
  CString mode = argc > 1 ? RubyValueToString(argv[1]) : CString();
  mode.MakeUpper();
  // Any unknown or absent mode plays in the background; lower case was already accepted through
  // MakeUpper. The script gets true on every path, so the answer does not tell whether a sound was
  // played.
  if (mode != "SYNC" && mode != "LOOP") mode = "ASYNC";
  std::error_code error;
  // The name is first tried as given, a relative one against the working directory. The error_code
  // form reports a failed lookup as false instead of throwing a C++ exception into Ruby's call
  // frames.
  if (std::filesystem::is_regular_file(std::filesystem::path(Slashes(file).str()), error)) {
    PlaySoundAt(file, mode);
    return Qtrue;
  }
  CSynth* engine = CurrentEngine(self);
  if (!engine) return Qtrue;
  const CString path = Slashes(SchematicPathOf(*engine));
  const int slash = path.ReverseFind('/');
  // Second try, beside the schematic: for "/songs/demo.x" the folder is "/songs", and "kick.wav"
  // becomes "/songs/kick.wav". A schematic path without a folder part leaves the folder empty, and
  // nothing is played.
  const CString folder = slash > 0 ? path.Left(slash) : CString();
  if (!folder.IsEmpty()) PlaySoundAt(folder + "/" + file, mode);
  return Qtrue;
}

// The goal texts stored in a module file; none for a file that cannot be read or whose record is
// damaged (the other files of the tree still count).
std::vector<CString> GoalTextsOfFile(const std::filesystem::path& file) {
  try {
    return ReadGoalDataFromFile(CString(file.string()));
  } catch (...) {
    // No exception may travel on into Ruby's call frames. The module still appears in the result,
    // with an empty hash.
    return {};
  }
}

// The goal-data entries of one module file: "key,1?N" gives key => N, any other text after the
// comma key => -1; texts without a comma are skipped.
VALUE GoalDataOfFile(const std::filesystem::path& file) {
  const std::vector<CString> texts = GoalTextsOfFile(file);
  VALUE hash = rb_hash_new();
  for (const CString& text : texts) {
    // The first comma ends the key, so a key cannot contain one. If a key occurs twice in a file,
    // the later entry wins.
    const int comma = text.Find(',');
    if (comma < 0) continue;
    int value = -1;
    // For "Volume,1?42" the comma is at 6, the '1' at 7, and the number is read from 9, giving 42;
    // the character after the '1' is skipped unchecked. "Volume,0" stays -1. For "Volume,1" the
    // start is held to the text length 8, so an empty text is read and gives 0.
    if (comma + 1 < text.GetLength() && text[comma + 1] == '1')
      value = static_cast<int>(std::strtol(text.Mid(std::min(comma + 3, text.GetLength())).GetString(), nullptr, 10));
    rb_hash_aset(hash, CStringToRubyString(text.Left(comma)), INT2NUM(value));
  }
  return hash;
}

VALUE ModuleFilesOf(const std::filesystem::path& folder) {
  VALUE hash = rb_hash_new();
  std::error_code error;
  std::vector<std::filesystem::path> files;
  // A folder that cannot be opened yields no entries and so an empty hash. The extension is
  // compared exactly, including its case.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.is_regular_file(error) && entry.path().extension() == ".wbmd") files.push_back(entry.path());
  // Directory order is unspecified and a Ruby hash keeps insertion order, so sorting gives scripts
  // the same order each time.
  std::sort(files.begin(), files.end());
  for (const auto& file : files)
    rb_hash_aset(hash, CStringToRubyString(CString(file.stem().string())), GoalDataOfFile(file));
  return hash;
}

// The folder and every folder below it, depth first in name order, each with its depth.
std::vector<std::pair<std::filesystem::path, int>> ListFolders(const std::filesystem::path& folder) {
  std::vector<std::pair<CString, int>> below;
  ListSubfoldersRecursive(CString(folder.string()), below, 0);
  std::vector<std::pair<std::filesystem::path, int>> out;
  // The starting folder goes in front at depth 0. GlobalExtractGoalData relies on each folder
  // being followed directly by the folders below it.
  out.emplace_back(folder, 0);
  for (const auto& [path, depth] : below) out.emplace_back(path.str(), depth);
  return out;
}

VALUE GlobalExtractGoalData(VALUE self, VALUE folderValue) {
  // Trailing slashes are dropped because "/goals/" has an empty last name, which would become the
  // key of the top entry. A lone "/" is kept.
  std::string folder = Slashes(RubyValueToString(folderValue)).str();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::vector<std::pair<std::filesystem::path, int>> folders = ListFolders(std::filesystem::path(folder));
  VALUE result = rb_hash_new();
  // parents[d] is the hash that takes folders of depth d. For a at depth 0 with b and c at depth
  // 1, a gets a new hash, which becomes parents[1], and b and c are then entered there.
  std::vector<VALUE> parents{result};
  for (size_t i = 0; i < folders.size(); ++i) {
    const auto& [path, depth] = folders[i];
    // Drops the hashes of deeper branches already finished. The depth may rise by only one from
    // one folder to the next, otherwise this would add slots that hold no hash.
    parents.resize(static_cast<size_t>(depth) + 1);
    VALUE parent = parents[static_cast<size_t>(depth)];
    VALUE key = CStringToRubyString(CString(path.filename().string()));
    // A folder is a parent when the next entry lies deeper. Such a folder holds only its
    // subfolders; module files are listed just for folders with nothing below them.
    if (i + 1 < folders.size() && folders[i + 1].second > depth) {
      VALUE hash = rb_hash_new();
      // Entered in its parent before it goes into the vector: Ruby's garbage collector does not
      // look into the vector's heap memory, so each hash must be reachable from result.
      rb_hash_aset(parent, key, hash);
      parents.push_back(hash);
    } else {
      rb_hash_aset(parent, key, ModuleFilesOf(path));
    }
  }
  // Keeps result visible to the garbage collector up to here, and with it the whole tree.
  RB_GC_GUARD(result);
  return result;
}

VALUE GlobalSchematicLocation(VALUE self) {
  CString folder, name;
  if (CSynth* engine = CurrentEngine(self)) {
    const CString& path = SchematicPathOf(*engine);
    // The path may use either separator, so the later of the two counts. Without one both searches
    // give -1, the folder stays empty and the whole path is the file name.
    const int cut = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    folder = cut >= 0 ? path.Left(cut) : CString();
    name = cut >= 0 ? path.Mid(cut + 1) : path;
  }
  // Both keys are present even without an engine; their values are then empty strings.
  VALUE hash = rb_hash_new();
  rb_hash_aset(hash, ID2SYM(rb_intern("folder")), CStringToRubyString(folder));
  rb_hash_aset(hash, ID2SYM(rb_intern("filename")), CStringToRubyString(name));
  return hash;
}

// Reads the variable at the time of the call, so a script that has replaced $stdout gets its
// replacement.
VALUE GlobalConsole(VALUE self) { return rb_gv_get("$stdout"); }

VALUE GlobalPlaybackInfo(VALUE self) { return NewPlaybackInfo(); }

// rb_protect hands over a single value, so the lambda and its four arguments travel in one array,
// lambda first. A lambda checks its argument count, so this call and the lambda's parameter list
// must change together.
VALUE CallPrelude(VALUE args) {
  VALUE prelude = rb_ary_entry(args, 0);
  return rb_funcall(prelude, rb_intern("call"), 4, rb_ary_entry(args, 1), rb_ary_entry(args, 2),
                    rb_ary_entry(args, 3), rb_ary_entry(args, 4));
}

// The prelude takes the folders as Strings. The standard library of the interpreter stays
// reachable after the product's folders (the library that ships with the product comes first).
const char kPrelude[] =
    "module Kernel\n"
    "alias exec system\n"
    "class << self\n"
    "alias exec system\n"
    "end\n"
    "end\n"
    "$stdout = ConsoleOut.new\n"
    "lambda do |module_folder, install_folder, host_folder, bin|\n"
    "  require 'rbconfig'\n"
    "  work = host_folder.empty? ? module_folder : host_folder\n"
    "  begin\n"
    "    Dir.chdir(work)\n"
    "  rescue SystemCallError, ArgumentError\n"
    "  end\n"
    "  $EXE_PATH = module_folder\n"
    "  $LOAD_PATH.replace([])\n"
    "  $LOAD_PATH << $EXE_PATH + '/RubyInc'\n"
    "  $LOAD_PATH << $EXE_PATH + '/' + bin\n"
    "  if install_folder.empty?\n"
    "    $INSTALL_PATH = module_folder\n"
    "  else\n"
    "    $INSTALL_PATH = install_folder\n"
    "    $LOAD_PATH << $INSTALL_PATH + '/RubyInc'\n"
    "    $LOAD_PATH << $INSTALL_PATH + '/' + bin\n"
    "  end\n"
    "  unless host_folder.empty?\n"
    "    $LOAD_PATH << host_folder\n"
    "    $LOAD_PATH << host_folder + '/RubyInc'\n"
    "    $LOAD_PATH << host_folder + '/' + bin\n"
    "  end\n"
    "  $LOAD_PATH << RbConfig::CONFIG['rubylibdir'] << RbConfig::CONFIG['archdir']\n"
    "end\n";

}  // namespace

// A process can load only binary libraries of its own pointer width, so the width picks the
// folder. The prelude receives this name as bin and adds it below each product folder.
const char* RubyLibrarySubfolder() { return sizeof(void*) == 8 ? "RubyBin64" : "RubyBin32"; }

UINT MessageBoxStyleFromOptions(const CString& optionsText) {
  CString options = optionsText;
  options.MakeLower();
  if (options.IsEmpty()) return MB_OK;
  // Words are found anywhere in the text, so separators and order do not matter: "YesNoCancel,
  // Warning, DefButton2" gives the three buttons, the warning icon and the second button as
  // default.
  auto has = [&options](const char* word) { return options.Find(word) >= 0; };
  UINT style = MB_OK;
  // The first match wins, and "yesnocancel" must be tested before "yesno", which it contains; the
  // other way round the Cancel button would be lost.
  if (has("okcancel"))
    style = MB_OKCANCEL;
  else if (has("retrycancel"))
    style = MB_RETRYCANCEL;
  else if (has("yesnocancel"))
    style = MB_YESNOCANCEL;
  else if (has("yesno"))
    style = MB_YESNO;
  else if (has("abortretryignore"))
    style = MB_ABORTRETRYIGNORE;
  if (has("exclaim") || has("exclamation") || has("warning"))
    style |= MB_ICONWARNING;
  else if (has("information"))
    style |= MB_ICONINFORMATION;
  else if (has("question"))
    style |= MB_ICONQUESTION;
  else if (has("stop") || has("error") || has("hand"))
    style |= MB_ICONERROR;
  // The first button is the default without any flag, so naming it just keeps the other words from
  // being looked at.
  if (!has("defbutton1")) {
    if (has("defbutton2"))
      style |= MB_DEFBUTTON2;
    else if (has("defbutton3"))
      style |= MB_DEFBUTTON3;
    else if (has("defbutton4"))
      style |= kDefButton4;
  }
  return style;
}

void DefineConsoleOut() {
  // rb_io_puts, rb_io_print and rb_io_printf do their formatting and then call write on the
  // receiver, so their output also reaches the console through ConsoleWrite.
  DefineRubyMethods(rb_define_class("ConsoleOut", rb_cObject), {{"write", ConsoleWrite},
                                                                {"clear", ConsoleClear},
                                                                {"maxLines=", ConsoleSetMaxLines},
                                                                {"maxLines", ConsoleMaxLines},
                                                                {"to_s", ConsoleToS},
                                                                {"flush", ConsoleFlush},
                                                                {"puts", rb_io_puts},
                                                                {"print", rb_io_print},
                                                                {"printf", rb_io_printf},
                                                                {"syswrite", ConsoleSysWrite},
                                                                {"write_nonblock", ConsoleWriteNonblock},
                                                                {"<<", ConsoleAppend}});
}

void DefineGlobalFunctions() {
  DefineRubyGlobalFunctions({{"alert", GlobalAlert},
                             {"showCursor", GlobalShowCursor},
                             {"messageBox", GlobalMessageBox},
                             {"playSound", GlobalPlaySound},
                             {"extractGoalData", GlobalExtractGoalData},
                             {"schematicLocation", GlobalSchematicLocation},
                             {"console", GlobalConsole},
                             {"playbackInfo", GlobalPlaybackInfo}});
}

void RunPrelude(const CString& moduleFolder, const CString& installFolder, const CString& hostFolder) {
  int state = 0;
  // Evaluating the source already redirects exec, which would otherwise replace the whole host
  // process, and sets $stdout. Its value is the lambda that sets the working directory and library
  // path; it requires rbconfig before emptying $LOAD_PATH, since the path's last entries come from
  // there.
  VALUE prelude = CRubyInterpreter::EvalString(kPrelude, &state);
  if (state) {
    // Clears the pending exception so that it does not turn up in later Ruby calls. Without the
    // lambda there is nothing left to run.
    rb_set_errinfo(Qnil);
    return;
  }
  // The order must match the indexes in CallPrelude. An empty install folder makes the module
  // folder serve as $INSTALL_PATH, and an empty host folder makes it the working directory.
  VALUE args = rb_ary_new_from_args(5, prelude, CStringToRubyString(Slashes(moduleFolder)),
                                    CStringToRubyString(Slashes(installFolder)), CStringToRubyString(Slashes(hostFolder)),
                                    rb_str_new_cstr(RubyLibrarySubfolder()));
  // A Ruby exception unwinds by a long jump; rb_protect stops it here and reports it in state.
  rb_protect(CallPrelude, args, &state);
  if (state) rb_set_errinfo(Qnil);
  // The array holds the lambda and the strings, so it must stay visible to the garbage collector
  // until the call has ended.
  RB_GC_GUARD(args);
}

}  // namespace wb
