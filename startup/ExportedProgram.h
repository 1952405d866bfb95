// The exported program (run mode 1): a copy of the program template with an archive appended
// whose entry "mod.wbsc" holds the program stream (a title, the front panel's size, option bits,
// zoom, counts, the tables, the module, the preset manager's path and the panel colour), zipped.
//
// The program reads its own file's archive (the files it carries go to a private temporary folder,
// where its Ruby host then works), loads the module as its engine's top module and plays it
// through the audio devices its stream components chose, as the engine whose window is active
// does in the editor. With option bit 2 (start the default audio) and no device chosen, it chooses
// one itself: the ASIO output's first driver (the default JACK server), else the DirectSound
// output's first device ("default"). With a display it shows the top module's front panel in a
// window of the stream's panel size and colour, titled with its title (full screen and Escape as
// its option bits say); closing the window ends it. Without one it runs headless. It runs until
// its time is up (a negative time: forever) or its window is closed.
#pragma once

#include <memory>
#include <vector>

#include "platform/CString.h"
#include "startup/AppSettings.h"

class CArchive;
class CArchiveWriter;
class CInstCustom;
class CSynth;

namespace wb {

// The fields of the program stream before and after its tables and module.
struct ProgramStreamFields {
  CString title;
  float panelWidth = 0, panelHeight = 0;
  int optionBits = 0;
  float zoom = 1, referenceZoom = 8;
  int moduleCount = 0;
  bool noWaveTableFiles = true;
  int codeBufferSize = 0;
  int scriptTimeout = 0;
  std::vector<int> presetManagerPath;
  BYTE red = 255, green = 255, blue = 255;
};

// Writes `targetPath` (its folders made) as a copy of the template program with an archive
// holding the module's program stream (zipped), the icon file of the options (when it is one),
// with "embed all DLLs" its SDK module libraries and with an embed-Ruby-libraries mode of 16 or
// more the Ruby library files and the certificate file (startup/ExportPayload.h). Answers the
// archive writer's result code (0 done; a failure says why in `why` when given, and leaves an
// earlier program as it was and none of the folders it made), or kProductStopped
// (startup/ProductFile.h) when the engine's progress object was stopped during the save: then
// nothing is written.
int WriteExeProduct(CInstCustom& module, const CExeExportOptions& options, bool x64, const CString& templatePath,
                    const CString& targetPath, std::vector<CString>* missing = nullptr, std::string* why = nullptr);

// Reads the fields before the tables.
void ReadProgramStreamHead(CArchive& ar, ProgramStreamFields& fields);

// Reads a program stream into `engine`: the fields, the tables and the module, which becomes the
// engine's top module (added to its root). Throws what the readers throw for a damaged stream.
CInstCustom* ReadProgramStream(CArchive& ar, CSynth& engine, ProgramStreamFields& fields);

// Runs the program whose file is `path` for `seconds`; answers the process's exit code (0, or 1
// with the reason on standard error for a file without a readable program stream).
int RunExportedProgram(const CString& path, double seconds);

}  // namespace wb
