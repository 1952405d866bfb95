// The pieces of a VST 3 controller that hold what the host reads: parameters with their info and
// normalised value, the program list's program-change parameter, the bus lists, the unit and the
// program list. The plug-in (Vst3Plugin.h) builds them at initialize and answers the host's
// questions from them.
//
// A parameter's value is written by the host's UI thread (setParamNormalized) and by the audio
// thread (a change arriving in process), and read by both: it is atomic.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/CString.h"
#include "vst3/Types.h"

namespace wb {

// ANSI text (the system's code page) as UTF-16.
std::u16string AnsiToUtf16(const CString& text);
// UTF-16 text as ANSI.
CString Utf16ToAnsi(const std::u16string& text);
// Copies ANSI text into a String128, cut to fit with its terminator.
void CopyToString128(vst3::char16* field, const CString& text);

class CVst3Parameter {
 public:
  CVst3Parameter(vst3::ParamID id, const CString& title, const CString& units, int stepCount, double defaultValue,
                 int flags, vst3::UnitID unitId = vst3::kRootUnitId);
  virtual ~CVst3Parameter() = default;
  CVst3Parameter(const CVst3Parameter&) = delete;
  CVst3Parameter& operator=(const CVst3Parameter&) = delete;

  const vst3::ParameterInfo& GetInfo() const { return m_info; }
  vst3::ParamID GetId() const { return m_info.id; }
  double GetNormalized() const { return m_value.load(std::memory_order_relaxed); }
  // Stores the value limited to [0, 1] (a value that is not a number counts as 0); true when it
  // changed.
  bool SetNormalized(double value);

  // The text of a normalised value: "On"/"Off" for a switch, else the value with four decimals.
  virtual void ToString(double normalized, vst3::char16* text) const;
  virtual bool FromString(const vst3::char16* text, double& normalized) const;
  virtual double ToPlain(double normalized) const { return normalized; }
  virtual double ToNormalized(double plain) const { return plain; }

 protected:
  vst3::ParameterInfo m_info{};
  std::atomic<double> m_value{0.0};
};

// The program-change parameter of a program list: one step per program, its texts the program
// names, its plain value the program index.
class CVst3ProgramChangeParameter : public CVst3Parameter {
 public:
  CVst3ProgramChangeParameter(vst3::ParamID id, const CString& title, std::vector<CString> programNames,
                              vst3::UnitID unitId);
  void ToString(double normalized, vst3::char16* text) const override;
  bool FromString(const vst3::char16* text, double& normalized) const override;
  double ToPlain(double normalized) const override;
  double ToNormalized(double plain) const override;

 private:
  std::vector<CString> m_names;
};

// The parameters in the order the host counts them, found by id.
class CVst3ParameterList {
 public:
  void Add(std::unique_ptr<CVst3Parameter> parameter);
  int Count() const { return static_cast<int>(m_parameters.size()); }
  CVst3Parameter* At(int index) const;
  CVst3Parameter* Find(vst3::ParamID id) const;
  void Clear();

 private:
  std::vector<std::unique_ptr<CVst3Parameter>> m_parameters;
  std::map<vst3::ParamID, CVst3Parameter*> m_byId;
};

// One bus as the host sees it. The active flag is set by the host's activateBus.
struct CVst3Bus {
  CString name;
  int channelCount = 0;
  vst3::BusType busType = vst3::kMain;
  vst3::uint32 flags = 0;
  vst3::SpeakerArrangement arrangement = vst3::kArrEmpty;
  int firstChannel = 0;  // audio: the first host channel of the bus on its side
  std::atomic<bool> active{false};

  void Fill(vst3::MediaType type, vst3::BusDirection direction, vst3::BusInfo& info) const;
};

// The audio buses of one side: the first max(channels - aux, 0) channels in pairs (a stereo bus
// per pair, a mono bus for a last single channel), main and active by default; the remaining
// channels the same way as auxiliary buses, inactive. A bus of two channels is named by both
// channel names joined with "+". At most 64 channels are served.
std::vector<std::unique_ptr<CVst3Bus>> MakeAudioBuses(const std::vector<CString>& channelNames, int auxCount);

struct CVst3ProgramList {
  vst3::ProgramListID id = 0;
  CString name;
  std::vector<CString> programNames;
};

struct CVst3Unit {
  vst3::UnitID id = vst3::kRootUnitId;
  vst3::UnitID parentId = vst3::kNoParentUnitId;
  CString name;
  vst3::ProgramListID programListId = vst3::kNoProgramListId;
};

}  // namespace wb
