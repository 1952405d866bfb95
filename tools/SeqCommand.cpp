// wirebench seq list FILE
// wirebench seq import FILE TRACK MEDIA --at BEATS --save OUT [--rate R]
// wirebench seq export FILE TRACK CLIP OUT [--answer ID=VALUE]...
// wirebench seq draw FILE OUT.png
//
// The sequencer's tracks of a module file: the file is read into an engine in the editing
// environment (run mode 0), where its track components and preset parameters join the engine's
// sequencer with the tracks their records hold.
//  - list prints the tracks in track order as JSON: name, kind (audio, midi, automation), the
//    mute, solo and arm flags, and the clips with their start, length and offset in beats and
//    their medium (its number in the media table, so shared media show, and its size).
//  - import makes a clip of the track's kind at BEATS from a file (audio: WAV or MP3; MIDI: a
//    Standard MIDI file; automation: a ".wbau" file), as long as its medium, and writes the top
//    module to OUT. Clip lengths of audio count samples at the rate R (48000, as render's).
//  - export runs the medium's export over what the clip shows (its offset and length): audio
//    through the channel dialog, whose controls each --answer sets by id (32601 to 32604 the
//    channel boxes, 0 or 1; 32605 the format, 0 to 4), a Standard MIDI file, or a ".wbau" file.
//  - draw paints every track in a lane of 48 pixels: its controls in a header 220 pixels wide
//    (title with type icon, mute, solo and record buttons and name; a meter, LED or knob showing
//    its display value), then its lane at 40 pixels a beat from beat 0 (grid lines per beat, a
//    main line every 4) with its clips, as far as the last clip ends (8 beats at least).
// TRACK is a track's name or its position in the track list (0, 1, ...); CLIP a clip's name or its
// position in its track.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/media/audiofiles/AudioFile.h"
#include "components/media/midi/MidiBuffer.h"
#include "components/media/sequencer/DlgSeqExportWave.h"
#include "components/media/sequencer/SeqDrawing.h"
#include "components/media/sequencer/SeqMedia.h"
#include "components/media/sequencer/SeqTrack.h"
#include "engine/Sequencer.h"
#include "engine/Synth.h"
#include "look/SymbolPicture.h"
#include "model/InstCustom.h"
#include "model/ModuleBlob.h"
#include "model/ModuleContents.h"
#include "platform/RunMode.h"
#include "tools/Command.h"
#include "tools/ModuleFile.h"
#include "tools/ModuleJson.h"
#include "tools/StandInTransport.h"

namespace {

constexpr int kSeqDefaultRate = 48000;
const char* const kKindNames[] = {"audio", "midi", "automation"};

// A module file read into an engine of the editing environment, as the editor reads it.
struct LoadedModule {
  wb::ScopedRunMode mode{0};
  CSynth synth{false};
  CInstCustom* top = nullptr;

  LoadedModule(const std::string& path, int rate) {
    InstallSeqMedia();
    const std::vector<BYTE> bytes = wb::tool::ReadModuleFile(path);
    synth.SetSampleRate(static_cast<float>(rate), false);
    CInstCustom* root = synth.GetRootModule();
    synth.Phases().SetLoading(true);
    try {
      top = wb::tool::ReadNamedModuleBlob(bytes, path, &synth, nullptr, root).release();
    } catch (const std::exception&) {
      synth.Phases().SetLoading(false);
      throw;
    }
    synth.Phases().SetLoading(false);
    root->GetContents()->AddComponent(top);
  }
  CSequencer& Sequencer() { return *synth.GetSequencer(); }

  ISeqIO* FindTrack(const std::string& which) {
    const std::vector<ISeqIO*> tracks = Sequencer().GetTracks();
    for (ISeqIO* io : tracks)
      if (io->GetName().str() == which) return io;
    long long index = -1;
    if (wb::tool::ParseWholeNumber(which, 0, 1 << 20, index) && index < static_cast<long long>(tracks.size()))
      return tracks[static_cast<size_t>(index)];
    throw std::runtime_error("no track " + which + " (seq list shows the tracks)");
  }
  void Save(const std::string& path) {
    wb::tool::WriteOutputFile(path, wb::WriteModuleBlob(*top));
  }
};

CSeqTrackBase* TrackOf(ISeqIO* io) { return static_cast<CSeqTrackBase*>(io->GetTrack()); }

std::string MediaJson(CSequencer& seq, const CSeqClip* clip) {
  const CSeqSharedMedia* media = clip->GetMedia();
  if (!media) return "null";
  const int number = seq.GetMediaTable().IndexOf(media);
  std::string text = "{\"number\": " + std::to_string(number) + ", \"kind\": \"" + kKindNames[media->GetKind()] + "\"";
  if (const auto* wave = dynamic_cast<const CSeqSharedWave*>(media)) {
    text += ", \"frames\": " + std::to_string(wave->GetFrameCount()) + ", \"channels\": " +
            std::to_string(wave->GetChannels() & 0xFFFF) + ", \"rate\": " + std::to_string(wave->GetSampleRate());
  } else if (const auto* midi = dynamic_cast<const CSeqSharedMidi*>(media)) {
    text += ", \"events\": " + std::to_string(midi->GetBuffer() ? midi->GetBuffer()->GetEntries().size() : 0);
  } else if (const auto* points = dynamic_cast<const CSeqSharedFloat*>(media)) {
    text += ", \"points\": [";
    bool first = true;
    for (const auto& [time, value] : points->GetPoints()) {
      text += (first ? "[" : ", [") + wb::tool::JsonNumber(time) + ", " + wb::tool::JsonNumber(value) + "]";
      first = false;
    }
    text += "]";
  }
  return text + "}";
}

int RunSeqList(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: wirebench seq list FILE\n");
    return 2;
  }
  LoadedModule m(args[0], kSeqDefaultRate);
  CSequencer& seq = m.Sequencer();
  const double spb = seq.GetSamplesPerBeat();
  std::string out = "{\"tracks\": [";
  bool firstTrack = true;
  for (ISeqIO* io : seq.GetTracks()) {
    CSeqTrackBase* track = TrackOf(io);
    const int32_t flags = track->GetFlags();
    out += std::string(firstTrack ? "\n  " : ",\n  ") + "{\"name\": " + wb::tool::JsonString(io->GetName()) +
           ", \"kind\": \"" + kKindNames[track->GetKind()] + "\", \"mute\": " + std::to_string((flags >> 8) & 0xFF) +
           ", \"solo\": " + std::to_string((flags >> 16) & 0xFF) + ", \"arm\": " + std::to_string((flags >> 24) & 0xFF) +
           ", \"clips\": [";
    firstTrack = false;
    bool firstClip = true;
    for (const CSeqClip* clip : track->GetClips()) {
      out += std::string(firstClip ? "" : ", ") + "{\"name\": " + wb::tool::JsonString(clip->m_name) +
             ", \"start\": " + wb::tool::JsonNumber(clip->GetStart()) +
             ", \"length\": " + wb::tool::JsonNumber(clip->GetLengthInBeats(spb)) +
             ", \"offset\": " + wb::tool::JsonNumber(clip->GetOffset()) + ", \"media\": " + MediaJson(seq, clip) + "}";
      firstClip = false;
    }
    out += "]}";
  }
  out += "\n]}\n";
  std::fputs(out.c_str(), stdout);
  return 0;
}

// Why a medium file did not import into a track of a kind: it cannot be read, or it is not a
// file of the kind's type (or holds nothing the kind takes).
std::string ImportFailure(const std::string& path, int kind) {
  std::string bytes;
  if (!wb::tool::ReadWholeFile(path, bytes)) return wb::tool::CannotRead(path, errno);
  if (kind == 0) {
    const std::unique_ptr<AudioFile::CAbstractAudioFileReader> reader = AudioFile::CreateReader(CString(path.c_str()));
    if (!reader) return path + " is not a WAV, AIFF or MP3 file";
    if (reader->GetChannelCount() > static_cast<int>(CSeqSharedWave::kMaxChannels))
      return path + " has " + std::to_string(reader->GetChannelCount()) + " channels (an audio clip takes 1 to " +
             std::to_string(CSeqSharedWave::kMaxChannels) + ")";
    return path + " holds no audio frames";
  }
  if (kind == 1) return path + " is not a Standard MIDI file";
  return path + " is not an automation file (one that starts with \"WbAm\", as `seq export` writes it)";
}

const char* const kImportUsage = "usage: wirebench seq import FILE TRACK MEDIA --at BEATS --save OUT [--rate 48000]\n";

int Import(const std::vector<std::string>& args) {
  std::vector<std::string> words;
  std::string save;
  double at = -1.0;
  long long rate = kSeqDefaultRate;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--at" && args[i] != "--save" && args[i] != "--rate") {
      words.push_back(args[i]);
      continue;
    }
    if (i + 1 >= args.size()) return wb::tool::UsageError(args[i] + " needs a value");
    const std::string& option = args[i];
    const std::string& value = args[++i];
    if (option == "--at" && !wb::tool::StandInTransport::ParseBeats(value, at))
      return wb::tool::UsageError(wb::tool::Takes(option, "a number of beats from 0", value));
    if (option == "--rate" && !wb::tool::ParseWholeNumber(value, 1, 1536000, rate))
      return wb::tool::UsageError(wb::tool::Takes(option, "a whole number from 1 to 1536000", value));
    if (option == "--save") save = value;
  }
  if (words.size() != 3) return std::fputs(kImportUsage, stderr), 2;
  if (at < 0) return wb::tool::UsageError("seq import needs --at BEATS, where the clip starts");
  if (save.empty()) return wb::tool::UsageError("seq import needs --save OUT, the module file to write");
  LoadedModule m(words[0], static_cast<int>(rate));
  CSeqTrackBase* track = TrackOf(m.FindTrack(words[1]));
  const int kind = track->GetKind();
  CSeqSharedMedia* media = m.Sequencer().CreateSharedMedia(kind);
  if (!media) throw std::runtime_error("the sequencer makes no media here");
  CSeqClip* clip = track->CreateClip(kind);
  clip->AttachMedia(media);  // the clip owns the medium from here
  // A WAV or AIFF cut short is imported as far as it goes (what a user of the sequencer expects),
  // and said once.
  DWORD promised = 0, held = 0;
  bool cutShort = false;
  if (kind == 0)
    if (const auto reader = AudioFile::CreateReader(CString(words[2].c_str())))
      cutShort = AudioFile::IsCutShort(*reader, promised, held);
  if (!media->Import(CString(words[2].c_str()))) {
    delete clip;
    throw std::runtime_error("cannot import " + words[2] + " into " + (kind == 0 ? "an " : "a ") + kKindNames[kind] +
                             " track: " + ImportFailure(words[2], kind));
  }
  const size_t slash = words[2].find_last_of('/');
  clip->m_name = CString(words[2].substr(slash == std::string::npos ? 0 : slash + 1).c_str());
  const double spb = m.Sequencer().GetSamplesPerBeat();
  clip->SetStart(at, 0);
  clip->SetLengthInBeats(clip->GetMediaLength().InBeats(spb), spb);
  track->AddClip(clip);
  m.Save(save);
  if (cutShort)
    std::fprintf(stderr, "wirebench: %s ends after %lu of its %lu frames: imported what it holds\n", words[2].c_str(),
                 static_cast<unsigned long>(held), static_cast<unsigned long>(promised));
  return 0;
}

// The answers of the channel dialog (`--answer ID=VALUE`), each checked against the dialog's
// controls; false with `error` naming the answer and what its control takes.
bool ReadExportAnswer(const std::string& text, std::vector<std::pair<int, int>>& answers, std::string& error) {
  const size_t eq = text.find('=');
  long long id = 0, value = 0;
  if (eq == std::string::npos || !wb::tool::ParseWholeNumber(text.substr(0, eq), 0, 65535, id)) {
    error = wb::tool::Takes("--answer", "ID=VALUE, a control's id and a whole number", text);
    return false;
  }
  const CDlgSeqExportWave::AnswerRange range = CDlgSeqExportWave::RangeOf(static_cast<int>(id));
  if (!range.control) {
    error = "--answer " + text + ": the channel dialog has no control " + std::to_string(id) +
            " (32601 to 32604 the channel boxes, 32605 the sample format, 2 Cancel)";
    return false;
  }
  const std::string given = text.substr(eq + 1);
  if (!wb::tool::ParseWholeNumber(given, 0, 65535, value) ||
      !CDlgSeqExportWave::TakesAnswer(static_cast<int>(id), static_cast<int>(value))) {
    error = "--answer " + text + ": control " + std::to_string(id) + " (" + range.control + ") takes " + range.takes;
    return false;
  }
  answers.emplace_back(static_cast<int>(id), static_cast<int>(value));
  return true;
}

// Why the export of a clip to `path` wrote nothing: the answers cancelled the dialog or left no
// channel of the medium checked, the file or its folder cannot be written (the system's reason),
// or empty when nothing seen from outside explains it.
std::string ExportFailure(const std::string& path, const CSeqSharedMedia& media,
                          const std::vector<std::pair<int, int>>& answers) {
  if (const auto* wave = dynamic_cast<const CSeqSharedWave*>(&media)) {
    // The dialog's boxes as the answers leave them: checked for each channel the medium has.
    const int channels = static_cast<int>(wave->GetChannels() & 0xFFFF);
    bool checked[4] = {channels > 0, channels > 1, channels > 2, channels > 3};
    for (const auto& [id, value] : answers) {
      if (id == CDlgSeqExportWave::kCancel) return "the answers cancelled the channel dialog";
      const int box = id - CDlgSeqExportWave::kFirstChannelBox;
      if (box >= 0 && box < 4 && box < channels) checked[box] = value != 0;
    }
    if (!checked[0] && !checked[1] && !checked[2] && !checked[3])
      return "no channel of the clip's medium is checked (32601 to 32604)";
  }
  namespace fs = std::filesystem;
  const fs::path target(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code code;
  if (dynamic_cast<const CSeqSharedFloat*>(&media) == nullptr && !fs::is_directory(folder, code))
    return "cannot write " + path + ": the folder " + folder.string() + " does not exist";
  if (fs::is_directory(target, code)) return "cannot write " + path + ": " + std::strerror(EISDIR);
  if (::access(folder.c_str(), W_OK | X_OK) != 0 || (fs::exists(target, code) && ::access(path.c_str(), W_OK) != 0))
    return "cannot write " + path + ": " + std::strerror(errno);
  return {};
}

int Export(const std::vector<std::string>& args) {
  std::vector<std::string> words;
  std::vector<std::pair<int, int>> answers;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--answer") {
      words.push_back(args[i]);
      continue;
    }
    if (i + 1 >= args.size()) return wb::tool::UsageError("--answer needs ID=VALUE");
    std::string error;
    if (!ReadExportAnswer(args[++i], answers, error)) return std::fprintf(stderr, "wirebench seq export: %s\n", error.c_str()), 2;
  }
  if (words.size() != 4) {
    std::fprintf(stderr, "usage: wirebench seq export FILE TRACK CLIP OUT [--answer ID=VALUE]...\n");
    return 2;
  }
  LoadedModule m(words[0], kSeqDefaultRate);
  CSeqTrackBase* track = TrackOf(m.FindTrack(words[1]));
  const CSeqClip* clip = nullptr;
  for (const CSeqClip* c : track->GetClips())
    if (c->m_name.str() == words[2]) clip = c;
  long long index = -1;
  if (!clip && wb::tool::ParseWholeNumber(words[2], 0, 1 << 20, index) &&
      index < static_cast<long long>(track->GetClips().size()))
    clip = track->GetClips()[static_cast<size_t>(index)];
  if (!clip) throw std::runtime_error("the track has no clip " + words[2]);
  CSeqSharedMedia* media = clip->GetMedia();
  if (!media) throw std::runtime_error("clip " + words[2] + " has no medium");
  // Only an audio clip's export asks the channel dialog: answers for another are not taken quietly.
  if (!answers.empty() && !dynamic_cast<const CSeqSharedWave*>(media)) {
    std::fprintf(stderr, "wirebench seq export: --answer: clip %s is a %s clip; only an audio clip's export has the "
                 "channel dialog\n", words[2].c_str(), kKindNames[media->GetKind()]);
    return 2;
  }
  // Only this export's dialog takes them: a MIDI or automation clip's export, or one that ends
  // before its dialog, leaves none queued for the next command of a batch.
  const CDlgSeqExportWave::ScopedAnswers queued(answers);
  const double spb = m.Sequencer().GetSamplesPerBeat();
  // A writer that fails says why by throwing; the reasons seen from outside (a missing folder, no
  // channel checked) name the cause more plainly, and the writer's own text stands for the rest.
  bool exported = false;
  std::string thrown;
  try {
    exported = media->Export(CString(words[3].c_str()), clip->GetOffset(), clip->GetLengthInBeats(spb));
  } catch (const std::exception& error) {
    thrown = error.what();
  }
  if (!exported) {
    std::string why = ExportFailure(words[3], *media, answers);
    if (why.empty())
      why = !thrown.empty() ? thrown
                            : "the clip shows no part of its medium (nothing to export), or " + words[3] +
                                  " could not be written";
    throw std::runtime_error("nothing was exported: " + why);
  }
  return 0;
}

int Draw(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: wirebench seq draw FILE OUT.png\n");
    return 2;
  }
  constexpr int kHeader = 220, kLane = 48;
  LoadedModule m(args[0], kSeqDefaultRate);
  const std::vector<ISeqIO*> tracks = m.Sequencer().GetTracks();
  SeqView view;
  view.left = kHeader;
  double beats = 8;
  for (ISeqIO* io : tracks)
    for (const CSeqClip* clip : TrackOf(io)->GetClips()) beats = std::max(beats, clip->GetStart() + clip->GetLengthInBeats(0));
  const int width = kHeader + static_cast<int>(std::ceil(beats * view.pixelsPerBeat));
  const int height = std::max<int>(1, kLane * static_cast<int>(tracks.size()));
  Gdiplus::Bitmap picture(width, height, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(&picture);
  for (size_t i = 0; i < tracks.size(); ++i) {
    const float y = static_cast<float>(kLane * i);
    const Gdiplus::RectF lane(kHeader, y, static_cast<float>(width - kHeader), kLane);
    DrawSeqTrackLane(&g, *TrackOf(tracks[i]), view, lane, beats);
    CGOSeqTrackControls controls(tracks[i]);
    controls.SetRect(Gdiplus::RectF(0, y, kHeader, kLane));
    DrawSeqTrackControls(&g, controls, tracks[i]);
  }
  std::string why;
  if (!wb::SavePng(picture, args[1].c_str(), &why)) throw std::runtime_error("cannot write " + args[1] + ": " + why);
  std::printf("%s: %d x %d pixels\n", args[1].c_str(), width, height);
  return 0;
}

template <int (*Run)(const std::vector<std::string>&)>
int Guarded(const std::vector<std::string>& args) {
  try {
    return Run(args);
  } catch (const std::exception& e) {
    return wb::tool::Fail(e.what());
  }
}

}  // namespace

WB_COMMAND("seq list", "FILE", "the sequencer's tracks and clips of a module file, as JSON", Guarded<RunSeqList>);
WB_COMMAND("seq import", "FILE TRACK MEDIA --at BEATS --save OUT [--rate 48000]",
           "a clip of an audio, MIDI or automation file on a track of a module file", Guarded<Import>);
WB_COMMAND("seq export", "FILE TRACK CLIP OUT [--answer ID=VALUE]...",
           "what a clip shows, exported to WAV, a MIDI file or an automation file", Guarded<Export>);
WB_COMMAND("seq draw", "FILE OUT.png", "the track headers and clips of a module file's sequencer, into a PNG",
           Guarded<Draw>);
