/*
 * Describes the plug-in to a VST 3 host and creates its instances. GetPluginFactory hands out one
 * static factory, whose constructor turns the plug-in header into three info blocks. The host's
 * queries are then answered by copying from those blocks, and createInstance checks the requested
 * class id against the same data before it makes a plug-in.
 */
#include "plugin/Vst3Factory.h"

#include <atomic>
#include <mutex>

#include "engine/PluginCategories.h"
#include "plugin/HostCall.h"
#include "plugin/Vst3Parameters.h"
#include "plugin/Vst3Plugin.h"
#include "startup/PluginHeader.h"
#include "startup/Vst3App.h"

namespace wb {

CString GetSubCategoryText(BYTE index) { return GetVst3SubCategory(index); }

namespace {

CString VersionText(const CPluginHeader& header) { return FormatString("1.%d.0.0", static_cast<int>(header.m_versionNumber)); }

// The capacity counts UTF-16 units, not bytes, so callers pass std::size; sizeof would give twice
// the room the field has.
void CopyUtf16Field(vst3::char16* field, size_t capacity, const CString& text) {
  const std::u16string wide = AnsiToUtf16(text);
  vst3::CopyUtf16(field, capacity, wide.c_str());
}

class CVst3Factory final : public vst3::IPluginFactory3 {
 public:
  // The header is read only here and no reference to it is kept.
  explicit CVst3Factory(const CPluginHeader& header) {
    MakeFactoryInfo(header, m_factoryInfo);
    MakeClassInfo2(header, m_classInfo2);
    MakeClassInfoW(header, m_classInfoW);
  }

  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override {
    if (!obj) return vst3::kInvalidArgument;
    *obj = nullptr;
    // One object answers to all four ids, and each successful query adds a reference that the host
    // has to release.
    if (vst3::FUnknown::iid.Is(iid) || vst3::IPluginFactory::iid.Is(iid) || vst3::IPluginFactory2::iid.Is(iid) ||
        vst3::IPluginFactory3::iid.Is(iid)) {
      addRef();
      *obj = static_cast<vst3::IPluginFactory3*>(this);
      return vst3::kResultOk;
    }
    return vst3::kNoInterface;
  }
  // The factory lives as long as the library: the counts are kept for the host's sake only.
  vst3::uint32 addRef() override { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }
  vst3::uint32 release() override {
    const vst3::uint32 count = m_refCount.load(std::memory_order_relaxed);
    // A surplus release stops at zero; subtracting there would wrap the unsigned count to
    // 4294967295.
    if (count == 0) return 0;
    return m_refCount.fetch_sub(1, std::memory_order_relaxed) - 1;
  }
  vst3::uint32 RefCount() const { return m_refCount.load(std::memory_order_relaxed); }

  vst3::tresult getFactoryInfo(vst3::PFactoryInfo* info) override {
    if (!info) return vst3::kInvalidArgument;
    *info = m_factoryInfo;
    return vst3::kResultOk;
  }
  vst3::int32 countClasses() override { return 1; }
  vst3::tresult getClassInfo(vst3::int32 index, vst3::PClassInfo* info) override {
    if (index != 0 || !info) return vst3::kInvalidArgument;
    // The older struct is a different type, so its four fields are copied singly from the newer
    // block. Both calls thus report the same id and name.
    std::memcpy(info->cid, m_classInfo2.cid, 16);
    info->cardinality = m_classInfo2.cardinality;
    std::memcpy(info->category, m_classInfo2.category, sizeof info->category);
    std::memcpy(info->name, m_classInfo2.name, sizeof info->name);
    return vst3::kResultOk;
  }
  vst3::tresult getClassInfo2(vst3::int32 index, vst3::PClassInfo2* info) override {
    if (index != 0 || !info) return vst3::kInvalidArgument;
    *info = m_classInfo2;
    return vst3::kResultOk;
  }
  vst3::tresult getClassInfoUnicode(vst3::int32 index, vst3::PClassInfoW* info) override {
    if (index != 0 || !info) return vst3::kInvalidArgument;
    *info = m_classInfoW;
    return vst3::kResultOk;
  }
  // The plug-in runs its own UI thread, so it needs nothing of the host's context.
  vst3::tresult setHostContext(vst3::FUnknown*) override { return vst3::kResultOk; }

  vst3::tresult createInstance(vst3::FIDString cid, vst3::FIDString iid, void** obj) override {
    return HostCall("createInstance", vst3::kInternalError, [&] {
      if (!obj) return vst3::kInvalidArgument;
      *obj = nullptr;
      // The id is 16 raw bytes in spite of its string type and may contain zeros, hence memcmp and
      // not a string compare.
      if (!cid || !iid || std::memcmp(cid, m_classInfo2.cid, 16) != 0) return vst3::kNoInterface;
      vst3::FUnknown* created = CreateVst3Plugin();
      if (!created) return vst3::kOutOfMemory;
      // The query must come before the release, which could otherwise destroy the new object. If
      // the query fails, its code goes back to the host and the release still drops the creation
      // reference.
      const vst3::tresult result = created->queryInterface(reinterpret_cast<const vst3::int8*>(iid), obj);
      created->release();  // the creation reference; the host holds the one queryInterface added
      return result;
    });
  }

 private:
  // Starts at 0 because GetPluginFactory adds the first reference itself.
  std::atomic<vst3::uint32> m_refCount{0};
  vst3::PFactoryInfo m_factoryInfo{};
  vst3::PClassInfo2 m_classInfo2{};
  vst3::PClassInfoW m_classInfoW{};
};

}  // namespace

void MakeFactoryInfo(const CPluginHeader& header, vst3::PFactoryInfo& info) {
  vst3::CopyAscii(info.vendor, sizeof info.vendor, header.m_vendor);
  vst3::CopyAscii(info.url, sizeof info.url, header.m_url);
  vst3::CopyAscii(info.email, sizeof info.email, header.m_email);
  // Tells the host that the factory offers the Unicode class info.
  info.flags = vst3::kFactoryUnicode;
}

void MakeClassInfo2(const CPluginHeader& header, vst3::PClassInfo2& info) {
  std::memcpy(info.cid, header.m_classId.data(), 16);
  info.cardinality = vst3::kManyInstances;
  vst3::CopyAscii(info.category, sizeof info.category, vst3::kVstAudioEffectClass);
  vst3::CopyAscii(info.name, sizeof info.name, header.m_pluginName);
  info.classFlags = 0;
  vst3::CopyAscii(info.subCategories, sizeof info.subCategories, GetSubCategoryText(header.m_category));
  // The class names no vendor of its own; the vendor stands in the factory info.
  vst3::CopyAscii(info.vendor, sizeof info.vendor, "");
  vst3::CopyAscii(info.version, sizeof info.version, VersionText(header));
  vst3::CopyAscii(info.sdkVersion, sizeof info.sdkVersion, vst3::kVstVersionString);
}

// Must carry the same id as MakeClassInfo2, since createInstance compares with that block only.
// Category and subcategories stay 8-bit text here too; the other texts are widened.
void MakeClassInfoW(const CPluginHeader& header, vst3::PClassInfoW& info) {
  std::memcpy(info.cid, header.m_classId.data(), 16);
  info.cardinality = vst3::kManyInstances;
  vst3::CopyAscii(info.category, sizeof info.category, vst3::kVstAudioEffectClass);
  CopyUtf16Field(info.name, std::size(info.name), header.m_pluginName);
  info.classFlags = 0;
  vst3::CopyAscii(info.subCategories, sizeof info.subCategories, GetSubCategoryText(header.m_category));
  CopyUtf16Field(info.vendor, std::size(info.vendor), CString());
  CopyUtf16Field(info.version, std::size(info.version), VersionText(header));
  CopyUtf16Field(info.sdkVersion, std::size(info.sdkVersion), vst3::kVstVersionString);
}

vst3::IPluginFactory* GetPluginFactory() {
  return HostCall("GetPluginFactory", static_cast<vst3::IPluginFactory*>(nullptr), [] {
    // Tested before the static is reached, so a call without schematic bytes builds nothing and a
    // later call can still succeed. The cast gives both returns the one type that the lambda's
    // deduction needs.
    if (GetVst3App().GetSchematicBytes().empty()) return static_cast<vst3::IPluginFactory*>(nullptr);
    // Built once per process from the header of the first start-up.
    static CVst3Factory factory(GetVst3App().m_header);
    factory.addRef();
    return static_cast<vst3::IPluginFactory*>(&factory);
  });
}

}  // namespace wb
