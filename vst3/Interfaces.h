// The VST 3 binary interface on Linux, part 2: the interfaces, each with its id and its methods in
// table order. An interface is a class of pure virtual methods without a destructor (a virtual
// destructor would add two table slots); every one begins with the three FUnknown methods.
// An object that implements several interfaces answers queryInterface with the pointer to the
// matching base (a static_cast), so each interface keeps its own table.
#pragma once

#include "vst3/Types.h"

namespace vst3 {

// Puts the id inside the interface as a static member, which takes no table slot and lets Query
// find it as I::iid. It is undefined again below, so the macro doesn't leak into files that
// include this header.
#define WB_VST3_IID(l1, l2, l3, l4) static constexpr Iid iid{l1, l2, l3, l4};

// Root of every interface. Its methods hold slots 0 to 2, so a direct child starts at slot 3. Host
// and plug-in are built separately and agree only on slot numbers: moving, inserting or removing a
// method makes calls land in the wrong function.
class FUnknown {
 public:
  WB_VST3_IID(0x00000000, 0x00000000, 0xC0000000, 0x00000046)
  virtual tresult queryInterface(const TUID iid, void** obj) = 0;
  virtual uint32 addRef() = 0;
  // Gives back one reference. The object may destroy itself here, so the pointer must not be used
  // afterwards unless another reference is held.
  virtual uint32 release() = 0;
};

// Brackets an object's working life: initialize comes before its other use, terminate before the
// last release. Its two methods take slots 3 and 4, so IComponent and IEditController begin their
// own at slot 5.
class IPluginBase : public FUnknown {
 public:
  WB_VST3_IID(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625)
  virtual tresult initialize(FUnknown* context) = 0;
  virtual tresult terminate() = 0;
};

// Entry to a plug-in module. The host walks the indexes 0 to countClasses() - 1, picks a class
// from its info and passes that class's id to createInstance.
class IPluginFactory : public FUnknown {
 public:
  WB_VST3_IID(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F)
  virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
  virtual int32 countClasses() = 0;
  virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
  // Both ids travel as raw 16-byte values despite the string type; they may contain zero bytes, so
  // string functions must not be used on them. On success obj carries a reference that the caller
  // releases.
  virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;
};

// Extends the older table at its end, so a pointer to it also serves as an IPluginFactory. A
// module may offer only the older interface, hence a host queries for this one and falls back when
// it gets null.
class IPluginFactory2 : public IPluginFactory {
 public:
  WB_VST3_IID(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB)
  virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;
};

class IPluginFactory3 : public IPluginFactory2 {
 public:
  WB_VST3_IID(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931)
  virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
  virtual tresult setHostContext(FUnknown* context) = 0;
};

// Byte stream through which states are saved and loaded. A call may move fewer bytes than asked
// and reports the number through its last argument; ReadExact and WriteExact below deal with that.
class IBStream : public FUnknown {
 public:
  WB_VST3_IID(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B)
  virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
  virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
  virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
  virtual tresult tell(int64* pos) = 0;
};

// The processing half of a plug-in: buses, activation and state. The audio calls sit in
// IAudioProcessor, which is a separate interface to be queried from the same object.
class IComponent : public IPluginBase {
 public:
  // The id that getControllerClassId yields goes to the factory's createInstance when the edit
  // controller is a separate object.
  WB_VST3_IID(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802)
  virtual tresult getControllerClassId(TUID classId) = 0;
  virtual tresult setIoMode(IoMode mode) = 0;
  virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;
  virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
  virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
  virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
  virtual tresult setActive(TBool state) = 0;
  virtual tresult setState(IBStream* state) = 0;
  // What is written here is also what the controller receives in setComponentState, so a format
  // change affects both halves.
  virtual tresult getState(IBStream* state) = 0;
};

// Call order matters: bus arrangements and setupProcessing while the component is inactive, then
// IComponent::setActive, then setProcessing, then process for each block. Stopping runs in
// reverse.
class IAudioProcessor : public FUnknown {
 public:
  WB_VST3_IID(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D)
  virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                     int32 numOuts) = 0;
  virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
  virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
  virtual uint32 getLatencySamples() = 0;
  virtual tresult setupProcessing(ProcessSetup& setup) = 0;
  virtual tresult setProcessing(TBool state) = 0;
  // Runs on the audio thread under a deadline, so an implementation should not block, lock or
  // allocate here.
  virtual tresult process(ProcessData& data) = 0;
  virtual uint32 getTailSamples() = 0;
};

class IEventList : public FUnknown {
 public:
  WB_VST3_IID(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44)
  virtual int32 getEventCount() = 0;
  virtual tresult getEvent(int32 index, Event& e) = 0;
  virtual tresult addEvent(Event& e) = 0;
};

// The changes of one parameter within one audio block, as points of sample offset and value. In
// addPoint the index is an output: it tells where the point went.
class IParamValueQueue : public FUnknown {
 public:
  WB_VST3_IID(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA)
  virtual ParamID getParameterId() = 0;
  virtual int32 getPointCount() = 0;
  virtual tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
  virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;
};

// One queue per changed parameter. The queue pointers are borrowed from this object, so they are
// not released by the caller and shouldn't be kept beyond the block.
class IParameterChanges : public FUnknown {
 public:
  WB_VST3_IID(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D)
  virtual int32 getParameterCount() = 0;
  virtual IParamValueQueue* getParameterData(int32 index) = 0;
  virtual IParamValueQueue* addParameterData(const ParamID& id, int32& index) = 0;
};

// The host's side of parameter edits. A gesture is beginEdit, then any number of performEdit
// calls, then endEdit with the same id, which lets the host record it as one action.
class IComponentHandler : public FUnknown {
 public:
  WB_VST3_IID(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6)
  virtual tresult beginEdit(ParamID id) = 0;
  virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
  virtual tresult endEdit(ParamID id) = 0;
  virtual tresult restartComponent(int32 flags) = 0;
};

// Declared ahead because createView below needs only the pointer type.
class IPlugView;

// The parameter and editor half of a plug-in. Values cross this interface in normalized form, 0 to
// 1; the two conversion methods relate them to the plain values shown to users.
class IEditController : public IPluginBase {
 public:
  WB_VST3_IID(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E)
  virtual tresult setComponentState(IBStream* state) = 0;
  virtual tresult setState(IBStream* state) = 0;
  virtual tresult getState(IBStream* state) = 0;
  virtual int32 getParameterCount() = 0;
  virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
  virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
  virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
  virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
  virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
  virtual ParamValue getParamNormalized(ParamID id) = 0;
  // Called by the host to bring the controller up to date. It must not be answered with
  // performEdit, or the change would echo back to the host.
  virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
  virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
  // Unlike the borrowed queues above, the returned view comes with a reference that the caller
  // owns; null means there is no such view.
  virtual IPlugView* createView(FIDString name) = 0;
};

// Derives from FUnknown rather than IEditController, so it has to be queried for and may be
// absent. With onlyCheck set, the two open methods just tell whether they have something to show.
class IEditController2 : public FUnknown {
 public:
  WB_VST3_IID(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038)
  virtual tresult setKnobMode(KnobMode mode) = 0;
  virtual tresult openHelp(TBool onlyCheck) = 0;
  virtual tresult openAboutBox(TBool onlyCheck) = 0;
};

// Control changes don't arrive as ordinary input events in VST 3; the host asks here which
// parameter a controller drives and then sends parameter changes. The id counts only when the
// result is success.
class IMidiMapping : public FUnknown {
 public:
  WB_VST3_IID(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5)
  virtual tresult getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber midiControllerNumber,
                                              ParamID& id) = 0;
};

// Groups parameters into units and describes their program lists. Unit and list indexes only serve
// for enumeration; the later calls take the ids found in the infos.
class IUnitInfo : public FUnknown {
 public:
  WB_VST3_IID(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1)
  virtual int32 getUnitCount() = 0;
  virtual tresult getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
  virtual int32 getProgramListCount() = 0;
  virtual tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
  virtual tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
  virtual tresult getProgramInfo(ProgramListID listId, int32 programIndex, const char8* attributeId,
                                 String128 attributeValue) = 0;
  virtual tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
  virtual tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch, String128 name) = 0;
  virtual UnitID getSelectedUnit() = 0;
  virtual tresult selectUnit(UnitID unitId) = 0;
  virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel, UnitID& unitId) = 0;
  virtual tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;
};

class IAttributeList : public FUnknown {
 public:
  WB_VST3_IID(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4)
  virtual tresult setInt(const char* id, int64 value) = 0;
  virtual tresult getInt(const char* id, int64& value) = 0;
  virtual tresult setFloat(const char* id, double value) = 0;
  virtual tresult getFloat(const char* id, double& value) = 0;
  virtual tresult setString(const char* id, const TChar* string) = 0;
  // The size is in bytes, not characters: a buffer of 128 TChar is passed as 256.
  virtual tresult getString(const char* id, TChar* string, uint32 sizeInBytes) = 0;
  virtual tresult setBinary(const char* id, const void* data, uint32 sizeInBytes) = 0;
  // Hands back a pointer instead of filling a buffer, so the data belongs to the list and must be
  // copied if it is to outlive it.
  virtual tresult getBinary(const char* id, const void*& data, uint32& sizeInBytes) = 0;
};

class IMessage : public FUnknown {
 public:
  WB_VST3_IID(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613)
  virtual FIDString getMessageID() = 0;
  virtual void setMessageID(FIDString id) = 0;
  virtual IAttributeList* getAttributes() = 0;
};

// Private channel between component and controller when they are separate objects. Each side is
// told of the other, so connecting and disconnecting take one call on each.
class IConnectionPoint : public FUnknown {
 public:
  WB_VST3_IID(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1)
  virtual tresult connect(IConnectionPoint* other) = 0;
  virtual tresult disconnect(IConnectionPoint* other) = 0;
  virtual tresult notify(IMessage* message) = 0;
};

class IHostApplication : public FUnknown {
 public:
  WB_VST3_IID(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5)
  virtual tresult getName(String128 name) = 0;
  // The ids are not const here, unlike in queryInterface, so a constexpr iid must first be copied
  // into a writable TUID.
  virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;
};

class IPlugFrame;

// The plug-in's editor window. The host checks the platform type, sets the frame, attaches the
// view to a parent window, and calls removed before that parent goes away.
class IPlugView : public FUnknown {
 public:
  WB_VST3_IID(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29)
  virtual tresult isPlatformTypeSupported(FIDString type) = 0;
  // For an X11 parent the pointer holds the window id itself and must not be dereferenced.
  virtual tresult attached(void* parent, FIDString type) = 0;
  virtual tresult removed() = 0;
  virtual tresult onWheel(float distance) = 0;
  virtual tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult getSize(ViewRect* size) = 0;
  virtual tresult onSize(ViewRect* newSize) = 0;
  virtual tresult onFocus(TBool state) = 0;
  virtual tresult setFrame(IPlugFrame* frame) = 0;
  virtual tresult canResize() = 0;
  // Adjusts the rectangle in place to a size the view accepts.
  virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
};

// The host's side of the view. A plug-in that wants another size calls resizeView, and the host
// answers through the view's onSize.
class IPlugFrame : public FUnknown {
 public:
  WB_VST3_IID(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3)
  virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
};

namespace Linux {
class IEventHandler : public FUnknown {
 public:
  WB_VST3_IID(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983)
  virtual void onFDIsSet(int fd) = 0;
};

class ITimerHandler : public FUnknown {
 public:
  WB_VST3_IID(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9)
  virtual void onTimer() = 0;
};

// Lets a plug-in's editor share the host's event loop, as Linux has no system-wide one. Handlers
// must be unregistered before they are destroyed, or the loop would call into freed objects.
class IRunLoop : public FUnknown {
 public:
  WB_VST3_IID(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389)
  virtual tresult registerEventHandler(IEventHandler* handler, int fd) = 0;
  virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
  virtual tresult registerTimer(ITimerHandler* handler, uint64 milliseconds) = 0;
  virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
};
}  // namespace Linux

#undef WB_VST3_IID

// Reads a whole number of bytes from a stream, taking as many reads as the stream needs: false
// when the data ends first or the stream fails.
inline bool ReadExact(IBStream* stream, void* buffer, int32 size) {
  auto* at = static_cast<uint8*>(buffer);
  while (size > 0) {
    // Reset for each read, so a stream that leaves the count untouched is taken as ended rather
    // than as repeating the last count.
    int32 done = 0;
    // A count of zero would loop forever, and one above size would move the pointer past the
    // buffer. For size 8, reads of 5 and 3 succeed; 5 and then 0 fail.
    if (stream->read(at, size, &done) != kResultOk || done <= 0 || done > size) return false;
    at += done;
    size -= done;
  }
  return true;
}

// Writes a whole number of bytes: false unless the stream took them all.
inline bool WriteExact(IBStream* stream, const void* buffer, int32 size) {
  // Makes a single attempt, unlike ReadExact: a short write is reported as failure and the bytes
  // already taken stay in the stream.
  int32 done = 0;
  if (stream->write(const_cast<void*>(buffer), size, &done) != kResultOk) return false;
  return done == size;
}

// The object's interface I, with a reference for the caller; null when the object is null or
// lacks it.
template <class I>
I* Query(FUnknown* object) {
  // Starts as null, so an object that reports success without storing a pointer still yields null.
  void* found = nullptr;
  if (!object || object->queryInterface(I::iid.data(), &found) != kResultOk) return nullptr;
  return static_cast<I*>(found);
}

}  // namespace vst3
