// A small VST 3 host for the tests: the host-side objects a plug-in is handed (memory stream,
// parameter changes, event lists, host application, component handler) and a loaded module
// (dlopen, ModuleEntry, GetPluginFactory, ModuleExit, dlclose). The objects live on the test's
// stack; their reference counts are kept but never free them.
#pragma once

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vst3/Interfaces.h"

namespace wb::test {

// Plays the host's half of a VST 3 conversation in plain memory, so that a test can hand a plug-in
// its state, parameter changes and events and then read back what the plug-in wrote or reported.
// HostObject supplies the FUnknown part, and each host-side class derives from it for one
// interface. Vst3Module is the way to the other side: it enters the library, holds the factory and
// creates instances through it, and its Ok() has to be checked before the factory is used.
// BlockBuffers lays out the sample memory for one block. Each host object has to outlive the
// plug-in's use of it.
template <class Interface>
class HostObject : public Interface {
 public:
  // Answers only for FUnknown and the one Interface of the template. A success adds a reference
  // that the caller has to release.
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override {
    if (vst3::FUnknown::iid.Is(iid) || Interface::iid.Is(iid)) {
      addRef();
      *obj = this;
      return vst3::kResultOk;
    }
    *obj = nullptr;
    return vst3::kNoInterface;
  }
  vst3::uint32 addRef() override { return ++m_refs; }
  // Reaching zero deletes nothing, so a test can read Refs() after the plug-in has gone and see
  // whether its addRef and release calls balanced.
  vst3::uint32 release() override { return --m_refs; }
  int Refs() const { return m_refs; }

 private:
  // Starts at 1 for the test's own reference: a plug-in that gives back all it took leaves 1 here.
  std::atomic<int> m_refs{1};
};

// A stream over bytes in memory; `shortReads` makes every read deliver at most that many bytes.
class MemoryStream : public HostObject<vst3::IBStream> {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<unsigned char> bytes) : m_bytes(std::move(bytes)) {}
  // Delivers what is there and answers kResultOk even at the end of the bytes, so the caller has
  // to look at `done`: with 4 bytes left, a read of 10 gives 4 and the next one 0.
  vst3::tresult read(void* buffer, vst3::int32 n, vst3::int32* done) override {
    if (n < 0) return vst3::kInvalidArgument;
    const auto left = static_cast<vst3::int64>(m_bytes.size()) - m_position;
    // `left` is negative when a seek went past the end; the outer max turns that into a read of 0
    // bytes.
    auto take = static_cast<vst3::int32>(std::max<vst3::int64>(0, std::min<vst3::int64>(n, left)));
    if (shortReads > 0) take = std::min(take, shortReads);
    if (take > 0) std::memcpy(buffer, m_bytes.data() + m_position, static_cast<size_t>(take));
    m_position += take;
    if (done) *done = take;
    return vst3::kResultOk;
  }
  // Overwrites in place and grows the bytes only by what reaches past the end: 4 bytes, position 2
  // and n = 5 make 7 bytes. After a seek past the end, resize fills the gap with zeros.
  vst3::tresult write(void* buffer, vst3::int32 n, vst3::int32* done) override {
    if (n < 0) return vst3::kInvalidArgument;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    if (static_cast<size_t>(m_position) + static_cast<size_t>(n) > m_bytes.size())
      m_bytes.resize(static_cast<size_t>(m_position) + static_cast<size_t>(n));
    std::copy(bytes, bytes + n, m_bytes.begin() + m_position);
    m_position += n;
    if (done) *done = n;
    return vst3::kResultOk;
  }
  // Any mode other than set and current counts from the end. A target past the end is accepted;
  // one below 0 is refused, with the position and `result` left as they were.
  vst3::tresult seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) override {
    const vst3::int64 base = mode == vst3::kIBSeekSet ? 0 : mode == vst3::kIBSeekCur ? m_position : static_cast<vst3::int64>(m_bytes.size());
    const vst3::int64 to = base + pos;
    if (to < 0) return vst3::kInvalidArgument;
    m_position = to;
    if (result) *result = to;
    return vst3::kResultOk;
  }
  vst3::tresult tell(vst3::int64* pos) override {
    if (pos) *pos = m_position;
    return vst3::kResultOk;
  }
  const std::vector<unsigned char>& Bytes() const { return m_bytes; }
  // Lets the bytes just written be read from the start, as when a saved state is loaded again.
  void Rewind() { m_position = 0; }

  // 0 means no limit. With 3, a read of 10 bytes gives 3, so the reader has to loop to get them
  // all.
  vst3::int32 shortReads = 0;

 private:
  std::vector<unsigned char> m_bytes;
  vst3::int64 m_position = 0;
};

// The points of one parameter, kept in the order they were added; nothing sorts them by offset.
class ParamQueue final : public HostObject<vst3::IParamValueQueue> {
 public:
  explicit ParamQueue(vst3::ParamID id) : m_id(id) {}
  vst3::ParamID getParameterId() override { return m_id; }
  vst3::int32 getPointCount() override { return static_cast<vst3::int32>(m_points.size()); }
  vst3::tresult getPoint(vst3::int32 index, vst3::int32& offset, vst3::ParamValue& value) override {
    if (index < 0 || static_cast<size_t>(index) >= m_points.size() || failReads) return vst3::kResultFalse;
    offset = m_points[static_cast<size_t>(index)].first;
    value = m_points[static_cast<size_t>(index)].second;
    return vst3::kResultOk;
  }
  vst3::tresult addPoint(vst3::int32 offset, vst3::ParamValue value, vst3::int32& index) override {
    index = static_cast<vst3::int32>(m_points.size());
    m_points.emplace_back(offset, value);
    return vst3::kResultOk;
  }
  // Makes getPoint fail while getPointCount still tells the full count, so that a plug-in meets
  // points that are announced but cannot be read.
  bool failReads = false;

 private:
  vst3::ParamID m_id;
  std::vector<std::pair<vst3::int32, vst3::ParamValue>> m_points;
};

class ParamChanges : public HostObject<vst3::IParameterChanges> {
 public:
  // Opens a new queue each time, even for an id that already has one. Further points for the same
  // queue go through the returned reference.
  ParamQueue& Add(vst3::ParamID id, vst3::ParamValue value, vst3::int32 offset = 0) {
    m_queues.push_back(std::make_unique<ParamQueue>(id));
    vst3::int32 index = 0;
    m_queues.back()->addPoint(offset, value, index);
    return *m_queues.back();
  }
  vst3::int32 getParameterCount() override { return static_cast<vst3::int32>(m_queues.size()); }
  vst3::IParamValueQueue* getParameterData(vst3::int32 index) override {
    return index >= 0 && static_cast<size_t>(index) < m_queues.size() ? m_queues[static_cast<size_t>(index)].get() : nullptr;
  }
  vst3::IParamValueQueue* addParameterData(const vst3::ParamID& id, vst3::int32& index) override {
    index = static_cast<vst3::int32>(m_queues.size());
    m_queues.push_back(std::make_unique<ParamQueue>(id));
    return m_queues.back().get();
  }

 private:
  // Held by pointer, so that the references and pointers handed out stay valid when the vector
  // grows.
  std::vector<std::unique_ptr<ParamQueue>> m_queues;
};

class EventList : public HostObject<vst3::IEventList> {
 public:
  vst3::int32 getEventCount() override { return static_cast<vst3::int32>(events.size()); }
  vst3::tresult getEvent(vst3::int32 index, vst3::Event& e) override {
    if (index < 0 || static_cast<size_t>(index) >= events.size()) return vst3::kInvalidArgument;
    e = events[static_cast<size_t>(index)];
    return vst3::kResultOk;
  }
  vst3::tresult addEvent(vst3::Event& e) override {
    events.push_back(e);
    return vst3::kResultOk;
  }
  // `offset` is the sample position within the block. Events are not sorted when added, so a test
  // that needs them in time order adds them so.
  static vst3::Event NoteOn(vst3::int32 offset, int pitch, float velocity, int channel = 0) {
    vst3::Event e = Note(offset, vst3::kNoteOnEvent);
    Fill(e.noteOn, pitch, velocity, channel);
    return e;
  }
  static vst3::Event NoteOff(vst3::int32 offset, int pitch, float velocity, int channel = 0) {
    vst3::Event e = Note(offset, vst3::kNoteOffEvent);
    Fill(e.noteOff, pitch, velocity, channel);
    return e;
  }
  std::vector<vst3::Event> events;

 private:
  static vst3::Event Note(vst3::int32 offset, vst3::uint16 type) {
    // Value-initialised, so that the fields not set here are zero instead of stack leftovers.
    vst3::Event e{};
    e.sampleOffset = offset;
    e.type = type;
    return e;
  }
  // The fields that a note-on and a note-off event share (without a note id).
  template <typename NoteFields>
  static void Fill(NoteFields& note, int pitch, float velocity, int channel) {
    note.channel = static_cast<vst3::int16>(channel);
    note.pitch = static_cast<vst3::int16>(pitch);
    note.velocity = velocity;
    note.noteId = -1;
  }
};

class HostApplication : public HostObject<vst3::IHostApplication> {
 public:
  vst3::tresult getName(vst3::String128 name) override {
    vst3::CopyUtf16(name, 128, u"Wirebench test host");
    return vst3::kResultOk;
  }
  // Refuses every class, so a plug-in that asks the host for an object has to manage without it.
  vst3::tresult createInstance(vst3::TUID, vst3::TUID, void** obj) override {
    *obj = nullptr;
    return vst3::kResultFalse;
  }
};

class ComponentHandler : public HostObject<vst3::IComponentHandler> {
 public:
  vst3::tresult beginEdit(vst3::ParamID id) override {
    log.push_back("begin " + std::to_string(id));
    return vst3::kResultOk;
  }
  // std::to_string writes six decimals: id 7 set to 0.5 is logged as "perform 7 0.500000", which
  // is the text a test has to compare with.
  vst3::tresult performEdit(vst3::ParamID id, vst3::ParamValue value) override {
    log.push_back("perform " + std::to_string(id) + " " + std::to_string(value));
    return vst3::kResultOk;
  }
  vst3::tresult endEdit(vst3::ParamID id) override {
    log.push_back("end " + std::to_string(id));
    return vst3::kResultOk;
  }
  vst3::tresult restartComponent(vst3::int32 flags) override {
    log.push_back("restart " + std::to_string(flags));
    return vst3::kResultOk;
  }
  std::vector<std::string> log;
};

// A loaded bundle library: ModuleEntry on load, ModuleExit and dlclose when it goes.
class Vst3Module {
 public:
  // dlclose leaves the library in the process, as the product's own library marks itself to stay
  // (NODELETE): its tables are built once per process and cleared when the process ends.
  explicit Vst3Module(const std::string& path) {
    // RTLD_NOW makes an unresolved symbol fail here, with a text from dlerror, rather than at some
    // later call.
    m_library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!m_library) {
      error = dlerror();
      return;
    }
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(m_library, "ModuleEntry"));
    m_exit = reinterpret_cast<bool (*)()>(dlsym(m_library, "ModuleExit"));
    // The library defines the entry as returning void* (a host knows the factory's interface).
    auto getFactory = reinterpret_cast<void* (*)()>(dlsym(m_library, "GetPluginFactory"));
    if (!entry || !m_exit || !getFactory) {
      error = "missing entry points";
      return;
    }
    // Remembered because the destructor may call ModuleExit only after an entry that succeeded.
    m_entered = entry(m_library);
    if (!m_entered) {
      error = "ModuleEntry refused";
      return;
    }
    factory = static_cast<vst3::IPluginFactory*>(getFactory());
    if (!factory) error = "no factory";
    m_getFactory = getFactory;
  }
  // The order matters: the factory's code and data belong to the library, so it is released before
  // ModuleExit, and the handle is closed last. Instances from Create() are not tracked here and
  // have to be released before this object goes. After a failed load only the steps that were
  // reached are undone.
  ~Vst3Module() {
    if (factory) factory->release();
    if (m_entered && m_exit) m_exit();
    if (m_library) dlclose(m_library);
  }
  // A copy would release the factory, call ModuleExit and close the handle a second time.
  Vst3Module(const Vst3Module&) = delete;
  Vst3Module& operator=(const Vst3Module&) = delete;

  bool Ok() const { return factory != nullptr; }
  // Asks the library's entry point anew, so that a test can compare the answer with `factory`. The
  // destructor does not release what this returns.
  vst3::IPluginFactory* GetFactoryAgain() const {
    return m_getFactory ? static_cast<vst3::IPluginFactory*>(m_getFactory()) : nullptr;
  }

  // A new instance of class 0 as the interface asked for (null on failure).
  template <class Interface>
  Interface* Create() {
    vst3::PClassInfo info{};
    if (!factory || factory->getClassInfo(0, &info) != vst3::kResultOk) return nullptr;
    void* obj = nullptr;
    if (factory->createInstance(reinterpret_cast<const char*>(info.cid),
                                reinterpret_cast<const char*>(Interface::iid.bytes), &obj) != vst3::kResultOk)
      return nullptr;
    // The cast from void* holds only because the plug-in was asked for exactly this interface.
    return static_cast<Interface*>(obj);
  }

  vst3::IPluginFactory* factory = nullptr;
  std::string error;

 private:
  void* m_library = nullptr;
  bool (*m_exit)() = nullptr;
  void* (*m_getFactory)() = nullptr;
  bool m_entered = false;
};

using vst3::Query;

// UTF-16 field to std::string (ASCII part).
inline std::string Ascii(const vst3::char16* text, size_t capacity = 128) {
  std::string out;
  // Stops at the terminator or at `capacity`, so a field filled to its last element is not
  // overrun. Each unit from 0x80 up becomes one '?'.
  for (size_t i = 0; i < capacity && text[i]; ++i) out.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
  return out;
}

// Audio buffers for one block: `channels` per bus, `frames` samples each.
struct BlockBuffers {
  BlockBuffers(int buses, int channels, int frames)
      : samples(static_cast<size_t>(buses * channels), std::vector<float>(static_cast<size_t>(frames), 0.0f)),
        pointers(static_cast<size_t>(buses * channels)),
        busBuffers(static_cast<size_t>(buses)) {
    // These pointers lead into the inner vectors, so resizing `samples` or one of its channels
    // leaves them, and the bus buffers built on them, dangling.
    for (size_t i = 0; i < samples.size(); ++i) pointers[i] = samples[i].data();
    for (int b = 0; b < buses; ++b) {
      busBuffers[static_cast<size_t>(b)].numChannels = channels;
      busBuffers[static_cast<size_t>(b)].silenceFlags = 0;
      // The channels of all buses lie in one row: with 2 buses of 2 channels, bus 1 starts at
      // pointer 2.
      busBuffers[static_cast<size_t>(b)].channelBuffers32 = pointers.data() + b * channels;
    }
  }
  std::vector<std::vector<float>> samples;
  std::vector<float*> pointers;
  std::vector<vst3::AudioBusBuffers> busBuffers;
};

}  // namespace wb::test
