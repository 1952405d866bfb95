// The VST 3 binary interface on Linux, part 1: the basic types, result codes, interface ids and
// the structures a host and a plug-in exchange, declared by us from the published layout (field
// order, sizes, offsets and constant values). Nothing here comes from an SDK; the static
// assertions at the end hold every structure to the sizes and offsets a Linux host expects.
//
// Linux rules that shape these declarations: plain System V calling convention, natural
// alignment, interface ids stored as the four 32-bit words of their text form, each word big-end
// first, and the result codes of the non-COM platforms (kResultFalse = 1, kNoInterface = -1).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vst3 {

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using TBool = uint8;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using String128 = char16[128];
using FIDString = const char8*;
using tresult = int32;
using TSize = int64;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using ProgramListID = int32;
using KnobMode = int32;
using ParamID = uint32;
using ParamValue = double;
using CtrlNumber = int16;
using TQuarterNotes = double;
using TSamples = int64;
using SampleRate = double;
using Sample32 = float;
using Sample64 = double;
using SpeakerArrangement = uint64;

// --- results ---
inline constexpr tresult kNoInterface = -1;
// kResultOk and kResultTrue share the value 0, so a caller cannot tell "done" from "yes".
// kResultFalse is a nonzero, positive code: a test for nonzero treats "no" like an error, while a
// test for negative values catches only kNoInterface among these codes.
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;

// --- interface and class ids: 16 bytes, compared with memcmp ---
using TUID = int8[16];

// The shifts fix the byte order whatever the CPU's own order is: a first word of 0x00010203 is
// stored as 00 01 02 03 in bytes 0 to 3. Copying the words as native integers on x86 would store
// 03 02 01 00, and memcmp against the other side's id would then fail.
struct Iid {
  uint8 bytes[16];
  // From the four words of the text form, each word stored most significant byte first.
  constexpr Iid(uint32 l1, uint32 l2, uint32 l3, uint32 l4)
      : bytes{uint8(l1 >> 24), uint8(l1 >> 16), uint8(l1 >> 8), uint8(l1), uint8(l2 >> 24), uint8(l2 >> 16),
              uint8(l2 >> 8),  uint8(l2),       uint8(l3 >> 24), uint8(l3 >> 16), uint8(l3 >> 8), uint8(l3),
              uint8(l4 >> 24), uint8(l4 >> 16), uint8(l4 >> 8),  uint8(l4)} {}
  // Gives the bytes in the element type of TUID. The pointer refers into this object, so it is
  // valid only as long as the Iid lives, and it covers exactly 16 bytes with no terminator.
  const int8* data() const { return reinterpret_cast<const int8*>(bytes); }
  // A null pointer compares as unequal. Any other pointer must have 16 readable bytes behind it,
  // since the untyped parameter gives the compiler nothing to check.
  bool Is(const void* other) const { return other && std::memcmp(bytes, other, 16) == 0; }
};

// --- factory constants ---
inline constexpr int32 kFactoryUnicode = 1 << 4;
inline constexpr int32 kManyInstances = 0x7FFFFFFF;
// Hosts recognise an audio effect by comparing the class category with this text, so it must stay
// exact to the letter. Its 18 characters and terminator fit the 32-byte category field.
inline constexpr const char* kVstAudioEffectClass = "Audio Module Class";
inline constexpr const char* kVstVersionString = "VST 3.6.13";

// --- buses, processing, events ---
inline constexpr MediaType kAudio = 0;
inline constexpr MediaType kEvent = 1;
inline constexpr BusDirection kInput = 0;
inline constexpr BusDirection kOutput = 1;
inline constexpr BusType kMain = 0;
inline constexpr BusType kAux = 1;
inline constexpr uint32 kDefaultActive = 1 << 0;
inline constexpr int32 kSample32 = 0;
inline constexpr int32 kSample64 = 1;
inline constexpr int32 kRealtime = 0;
inline constexpr int32 kPrefetch = 1;
inline constexpr int32 kOffline = 2;
inline constexpr uint32 kNoTail = 0;

// An arrangement is a 64-bit mask with one bit per speaker, so its channel count is the number of
// set bits. Mono is its own bit, 1 << 19, and not the left speaker alone; stereo is 1 | 2 = 3.
inline constexpr SpeakerArrangement kSpeakerL = 1ull << 0;
inline constexpr SpeakerArrangement kSpeakerR = 1ull << 1;
inline constexpr SpeakerArrangement kSpeakerM = 1ull << 19;
inline constexpr SpeakerArrangement kArrEmpty = 0;
inline constexpr SpeakerArrangement kArrMono = kSpeakerM;
inline constexpr SpeakerArrangement kArrStereo = kSpeakerL | kSpeakerR;

// ProcessContext::state
inline constexpr uint32 kPlaying = 1 << 1;
inline constexpr uint32 kCycleActive = 1 << 2;
inline constexpr uint32 kRecording = 1 << 3;
// The Valid bits say which fields of ProcessContext hold usable data; a reader checks the bit
// before the field, for example kTempoValid before tempo. Bits combine with OR: playing with a
// valid tempo is 2 + 1024 = 1026.
inline constexpr uint32 kSystemTimeValid = 1 << 8;
inline constexpr uint32 kProjectTimeMusicValid = 1 << 9;
inline constexpr uint32 kTempoValid = 1 << 10;
inline constexpr uint32 kBarPositionValid = 1 << 11;
inline constexpr uint32 kCycleValid = 1 << 12;
inline constexpr uint32 kTimeSigValid = 1 << 13;

// Event::type and Event::flags
inline constexpr uint16 kNoteOnEvent = 0;
// Event types are plain numbers, not bits, so compare them with == and never combine them.
inline constexpr uint16 kNoteOffEvent = 1;
inline constexpr uint16 kDataEvent = 2;
inline constexpr uint16 kPolyPressureEvent = 3;
inline constexpr uint16 kLegacyMIDICCOutEvent = 65535;
inline constexpr uint16 kIsLive = 1 << 0;

// IComponentHandler::restartComponent flags
inline constexpr int32 kReloadComponent = 1 << 0;
// These are bits that one call can combine: changed parameter values together with a changed
// latency give 4 | 8 = 12. Test them with &, not ==.
inline constexpr int32 kIoChanged = 1 << 1;
inline constexpr int32 kParamValuesChanged = 1 << 2;
inline constexpr int32 kLatencyChanged = 1 << 3;

// ParameterInfo::flags
inline constexpr int32 kCanAutomate = 1 << 0;
inline constexpr int32 kIsReadOnly = 1 << 1;
inline constexpr int32 kIsList = 1 << 3;
inline constexpr int32 kIsHidden = 1 << 4;
// This bit and kIsBypass lie at 15 and 16, so the flags need the full int32; a signed 16-bit copy
// would lose the bypass flag.
inline constexpr int32 kIsProgramChange = 1 << 15;
inline constexpr int32 kIsBypass = 1 << 16;

inline constexpr UnitID kRootUnitId = 0;
// The marker is -1 because 0 is already a real unit, the root.
inline constexpr UnitID kNoParentUnitId = -1;
inline constexpr ProgramListID kNoProgramListId = -1;
// ParamID is unsigned, so the marker is the largest value, 4294967295. A check such as id < 0
// could never find it.
inline constexpr ParamID kNoParamId = 0xFFFFFFFF;

// IBStream::seek modes
inline constexpr int32 kIBSeekSet = 0;
inline constexpr int32 kIBSeekCur = 1;
inline constexpr int32 kIBSeekEnd = 2;

// --- structures ---
struct PFactoryInfo {
  char8 vendor[64];
  char8 url[256];
  char8 email[128];
  int32 flags;
};

struct PClassInfo {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char8 name[64];
};

// The first 116 bytes match PClassInfo field for field, and the additional fields follow from
// there.
struct PClassInfo2 {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char8 name[64];
  uint32 classFlags;
  char8 subCategories[128];
  char8 vendor[64];
  char8 version[64];
  char8 sdkVersion[64];
};

// Only name, vendor, version and sdkVersion are UTF-16; category and subCategories stay 8-bit. The
// wide name takes 64 * 2 = 128 bytes, which moves classFlags from 116 in PClassInfo2 to 52 + 128 =
// 180.
struct PClassInfoW {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char16 name[64];
  uint32 classFlags;
  char8 subCategories[128];
  char16 vendor[64];
  char16 version[64];
  char16 sdkVersion[64];
};

struct BusInfo {
  MediaType mediaType;
  BusDirection direction;
  int32 channelCount;
  String128 name;
  BusType busType;
  uint32 flags;
};

struct RoutingInfo {
  MediaType mediaType;
  int32 busIndex;
  int32 channel;
};

// The three int32 fields end at byte 12. x86_64 inserts 4 bytes of padding to put the double at
// 16, while i386 places it directly at 12.
struct ProcessSetup {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 maxSamplesPerBlock;
  SampleRate sampleRate;
};

// silenceFlags holds one bit per channel, with bit 0 for the first channel.
struct AudioBusBuffers {
  int32 numChannels;
  uint64 silenceFlags;
  // Both members share the same storage. symbolicSampleSize selects the one to read: kSample32
  // means channelBuffers32, kSample64 means channelBuffers64. Using the other would interpret the
  // samples at the wrong width.
  union {
    Sample32** channelBuffers32;
    Sample64** channelBuffers64;
  };
};

struct Chord {
  uint8 keyNote;
  uint8 rootNote;
  int16 chordMask;
};

struct FrameRate {
  uint32 framesPerSecond;
  uint32 flags;
};

// On x86_64, 4 bytes of padding follow state, and 4 more at the end round 108 up to 112. i386
// needs neither, so each field after state sits 4 bytes earlier and the size is 104.
struct ProcessContext {
  uint32 state;
  double sampleRate;
  TSamples projectTimeSamples;
  int64 systemTime;
  TSamples continousTimeSamples;
  TQuarterNotes projectTimeMusic;
  TQuarterNotes barPositionMusic;
  TQuarterNotes cycleStartMusic;
  TQuarterNotes cycleEndMusic;
  double tempo;
  int32 timeSigNumerator;
  int32 timeSigDenominator;
  Chord chord;
  int32 smpteOffsetSubframes;
  FrameRate frameRate;
  int32 samplesToNextClock;
};

struct NoteOnEvent {
  int16 channel;
  int16 pitch;
  float tuning;
  float velocity;
  int32 length;
  int32 noteId;
};

// The field order differs from NoteOnEvent: here velocity is at byte 4 and noteId at 8, while a
// note-on has tuning at 4 and velocity at 8. The two cannot be read through each other's union
// member.
struct NoteOffEvent {
  int16 channel;
  int16 pitch;
  float velocity;
  int32 noteId;
  float tuning;
};

// Holds a pointer, not the data itself. Copying an Event copies only this pointer, so the bytes
// must outlive every copy that is still read; the text pointers in the events below work the same
// way.
struct DataEvent {
  uint32 size;
  uint32 type;
  const uint8* bytes;
};

struct PolyPressureEvent {
  int16 channel;
  int16 pitch;
  float pressure;
  int32 noteId;
};

struct NoteExpressionValueEvent {
  uint32 typeId;
  int32 noteId;
  double value;
};

struct NoteExpressionTextEvent {
  uint32 typeId;
  int32 noteId;
  uint32 textLen;
  const TChar* text;
};

struct ChordEvent {
  int16 root;
  int16 bassNote;
  int16 mask;
  uint16 textLen;
  const TChar* text;
};

// Three 16-bit fields end at byte 6, so 2 bytes of padding precede the pointer. ChordEvent has
// four such fields and needs none.
struct ScaleEvent {
  int16 root;
  int16 mask;
  uint16 textLen;
  const TChar* text;
};

struct LegacyMIDICCOutEvent {
  uint8 controlNumber;
  int8 channel;
  int8 value;
  int8 value2;
};

// The header ends at byte 20. On x86_64 the union is 8-aligned and starts at 24; its largest
// member, the 24-byte NoteExpressionTextEvent, brings the total to 48. On i386 it starts at 20 and
// the 20-byte NoteOnEvent is the largest, giving 40.
struct Event {
  int32 busIndex;
  int32 sampleOffset;
  TQuarterNotes ppqPosition;
  uint16 flags;
  uint16 type;
  // type decides which member is meaningful, so set it together with the member and check it
  // before reading one.
  union {
    NoteOnEvent noteOn;
    NoteOffEvent noteOff;
    DataEvent data;
    PolyPressureEvent polyPressure;
    NoteExpressionValueEvent noteExpressionValue;
    NoteExpressionTextEvent noteExpressionText;
    ChordEvent chord;
    ScaleEvent scale;
    LegacyMIDICCOutEvent midiCCOut;
  };
};

// ProcessData holds only pointers to these two classes, so declaring their names is enough here.
class IParameterChanges;
class IEventList;

// Five int32 fields take 20 bytes, then seven pointers follow. x86_64 pads to 24 and reaches 24 +
// 7 * 8 = 80; i386 goes straight on to 20 + 7 * 4 = 48.
struct ProcessData {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 numSamples;
  int32 numInputs;
  int32 numOutputs;
  // inputs and outputs point to arrays with one entry per bus, counted by numInputs and
  // numOutputs. The channel count is kept in each entry.
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  IEventList* inputEvents;
  IEventList* outputEvents;
  ProcessContext* processContext;
};

// The id and three 256-byte strings end at 772, and stepCount fills the gap up to 776, a multiple
// of 8. The double therefore needs no padding, and the layout is the same on both architectures.
struct ParameterInfo {
  ParamID id;
  String128 title;
  String128 shortTitle;
  String128 units;
  int32 stepCount;
  ParamValue defaultNormalizedValue;
  UnitID unitId;
  int32 flags;
};

struct UnitInfo {
  UnitID id;
  UnitID parentUnitId;
  String128 name;
  ProgramListID programListId;
};

struct ProgramListInfo {
  ProgramListID id;
  String128 name;
  int32 programCount;
};

// Stores edges rather than a size: the width is right - left and the height is bottom - top.
struct ViewRect {
  int32 left;
  int32 top;
  int32 right;
  int32 bottom;
};

// --- the layout a Linux host expects (x86_64 figures, then i386's) ---
#if defined(__x86_64__)
static_assert(sizeof(PFactoryInfo) == 452 && offsetof(PFactoryInfo, flags) == 448);
static_assert(sizeof(PClassInfo) == 116 && offsetof(PClassInfo, name) == 52);
static_assert(sizeof(PClassInfo2) == 440 && offsetof(PClassInfo2, classFlags) == 116 &&
              offsetof(PClassInfo2, subCategories) == 120 && offsetof(PClassInfo2, vendor) == 248 &&
              offsetof(PClassInfo2, version) == 312 && offsetof(PClassInfo2, sdkVersion) == 376);
static_assert(sizeof(PClassInfoW) == 696 && offsetof(PClassInfoW, classFlags) == 180 &&
              offsetof(PClassInfoW, subCategories) == 184 && offsetof(PClassInfoW, vendor) == 312 &&
              offsetof(PClassInfoW, version) == 440 && offsetof(PClassInfoW, sdkVersion) == 568);
static_assert(sizeof(BusInfo) == 276 && offsetof(BusInfo, name) == 12 && offsetof(BusInfo, busType) == 268);
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, silenceFlags) == 8 &&
              offsetof(AudioBusBuffers, channelBuffers32) == 16);
static_assert(sizeof(ProcessData) == 80 && offsetof(ProcessData, inputs) == 24 &&
              offsetof(ProcessData, inputParameterChanges) == 40 && offsetof(ProcessData, inputEvents) == 56 &&
              offsetof(ProcessData, processContext) == 72);
static_assert(sizeof(ProcessContext) == 112 && offsetof(ProcessContext, sampleRate) == 8 &&
              offsetof(ProcessContext, projectTimeMusic) == 40 && offsetof(ProcessContext, tempo) == 72 &&
              offsetof(ProcessContext, timeSigNumerator) == 80 && offsetof(ProcessContext, chord) == 88 &&
              offsetof(ProcessContext, frameRate) == 96 && offsetof(ProcessContext, samplesToNextClock) == 104);
static_assert(sizeof(Event) == 48 && offsetof(Event, ppqPosition) == 8 && offsetof(Event, flags) == 16 &&
              offsetof(Event, type) == 18 && offsetof(Event, noteOn) == 24);
static_assert(sizeof(NoteOnEvent) == 20 && sizeof(NoteOffEvent) == 16 && sizeof(DataEvent) == 16 &&
              sizeof(NoteExpressionTextEvent) == 24 && sizeof(LegacyMIDICCOutEvent) == 4);
static_assert(sizeof(ParameterInfo) == 792 && offsetof(ParameterInfo, stepCount) == 772 &&
              offsetof(ParameterInfo, defaultNormalizedValue) == 776 && offsetof(ParameterInfo, flags) == 788);
static_assert(sizeof(UnitInfo) == 268 && sizeof(ProgramListInfo) == 264 && sizeof(ViewRect) == 16);
#elif defined(__i386__)
// i386 (System V): double and int64 members 4-aligned inside structs, pointers 4 bytes.
static_assert(sizeof(PFactoryInfo) == 452 && sizeof(PClassInfo) == 116 && sizeof(PClassInfo2) == 440 &&
              sizeof(PClassInfoW) == 696 && sizeof(BusInfo) == 276);
static_assert(sizeof(ProcessSetup) == 20 && offsetof(ProcessSetup, sampleRate) == 12);
static_assert(sizeof(AudioBusBuffers) == 16 && offsetof(AudioBusBuffers, silenceFlags) == 4 &&
              offsetof(AudioBusBuffers, channelBuffers32) == 12);
static_assert(sizeof(ProcessData) == 48 && offsetof(ProcessData, inputs) == 20 &&
              offsetof(ProcessData, inputParameterChanges) == 28 && offsetof(ProcessData, inputEvents) == 36 &&
              offsetof(ProcessData, processContext) == 44);
static_assert(sizeof(ProcessContext) == 104 && offsetof(ProcessContext, sampleRate) == 4 &&
              offsetof(ProcessContext, projectTimeMusic) == 36 && offsetof(ProcessContext, tempo) == 68 &&
              offsetof(ProcessContext, timeSigNumerator) == 76 && offsetof(ProcessContext, chord) == 84 &&
              offsetof(ProcessContext, frameRate) == 92 && offsetof(ProcessContext, samplesToNextClock) == 100);
static_assert(sizeof(Event) == 40 && offsetof(Event, ppqPosition) == 8 && offsetof(Event, flags) == 16 &&
              offsetof(Event, type) == 18 && offsetof(Event, noteOn) == 20);
static_assert(sizeof(NoteOnEvent) == 20 && sizeof(NoteOffEvent) == 16 && sizeof(DataEvent) == 12 &&
              sizeof(NoteExpressionTextEvent) == 16 && sizeof(LegacyMIDICCOutEvent) == 4);
static_assert(sizeof(ParameterInfo) == 792 && offsetof(ParameterInfo, stepCount) == 772 &&
              offsetof(ParameterInfo, defaultNormalizedValue) == 776 && offsetof(ParameterInfo, flags) == 788);
static_assert(sizeof(UnitInfo) == 268 && sizeof(ProgramListInfo) == 264 && sizeof(ViewRect) == 16);
#endif

// --- text fields ---
// Copies ASCII text into a field of `capacity` bytes: cut at capacity - 1 (the field stays
// terminated), the rest of the field zero.
inline void CopyAscii(char8* field, std::size_t capacity, const char* text) {
  // Clearing comes before the null check so that a null text still leaves an empty, terminated
  // field, and no old bytes remain behind a shorter text.
  std::memset(field, 0, capacity);
  // Without the zero check, capacity - 1 would wrap to the largest size_t and the copy would run
  // past the field.
  if (!text || capacity == 0) return;
  // With capacity 4 and "abcdef", n is min(6, 3) = 3, and the field becomes "abc" plus the zero
  // left by memset. The text itself must be terminated, since strlen reads to its end.
  const std::size_t n = std::min(std::strlen(text), capacity - 1);
  std::memcpy(field, text, n);
}

// Copies UTF-16 text into a field of `capacity` code units, cut and zero-filled the same way.
inline void CopyUtf16(char16* field, std::size_t capacity, const char16* text) {
  if (capacity == 0) return;
  // Both loops share this index: the first copies and the second zero-fills from where the copy
  // stopped. Capacity counts code units, so a String128 takes 128, not 256.
  std::size_t i = 0;
  if (text)
    for (; i + 1 < capacity && text[i]; ++i) field[i] = text[i];
  // The copy stops at capacity - 1 at the latest, so this writes at least one zero. With capacity
  // 4 and the text "ab" it clears units 2 and 3; with a null text it clears the whole field.
  for (; i < capacity; ++i) field[i] = 0;
}

}  // namespace vst3
