// The process-wide wave tables: sines computed on first use, band-limited sawtooth and triangle
// tables read from their cache files or computed (and then written to them).
#include "code/WaveTables.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/CString.h"
#include "platform/ReplacingFile.h"
#include "platform/RunMode.h"

namespace {

constexpr size_t kBandEntries = size_t(wb::kWaveTableRows) * wb::kWaveTableRowLength;

void* AllocateZeroed(size_t bytes) {
  void* p = std::aligned_alloc(16, bytes);
  if (p) std::memset(p, 0, bytes);
  return p;
}

// ----- sine tables ------------------------------------------------------------------------

// The tables are made on first use and freed together (FreeWaveTables); the band-limited
// tables' lock is taken before the sine tables' when both are needed.
std::mutex g_sineMutex;
std::mutex g_bandMutex;

template <typename T>
T*& SinePointer() {
  static T* table = nullptr;
  return table;
}

template <typename T>
T* SineTable() {
  std::lock_guard lock(g_sineMutex);
  T*& table = SinePointer<T>();
  if (!table) {
    table = static_cast<T*>(AllocateZeroed(wb::kSineTableLength * sizeof(T)));
    if (table) {
      for (int i = 0; i < wb::kSineTableLength; ++i) table[i] = static_cast<T>(std::sin(2.0 * M_PI * i / 65536.0));
    }
  }
  return table;
}

// ----- settings ---------------------------------------------------------------------------

std::atomic<bool> g_fileCache{true};
std::mutex g_folderMutex;
std::string g_folder;

// ----- worker threads of the editor run mode -----------------------------------------------

class Workers {
 public:
  ~Workers() { Wait(); }
  void Start(std::function<void()> job) {
    std::lock_guard lock(m_mutex);
    m_threads.emplace_back(std::move(job));
  }
  void Wait() {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(m_mutex);
      threads.swap(m_threads);
    }
    for (std::thread& t : threads) t.join();
  }

 private:
  std::mutex m_mutex;
  std::vector<std::thread> m_threads;
};

Workers& TheWorkers() {
  static Workers workers;
  return workers;
}

// ----- band-limited tables ----------------------------------------------------------------

struct BandTable {
  const char* name;
  bool isDouble;
  bool triangle;
  void* data = nullptr;  // under g_bandMutex
  std::atomic<bool> filled{false};  // every entry of data written
};

BandTable g_bandTables[] = {
    {"sawtooth", false, false, nullptr},
    {"dsawtooth", true, false, nullptr},
    {"triangle", false, true, nullptr},
    {"dtriangle", true, true, nullptr},
};

BandTable* FindBandTable(std::string_view name) {
  for (BandTable& t : g_bandTables)
    if (name == t.name) return &t;
  return nullptr;
}

// Computes rows 1..1023 from the sine table of the same precision and normalises them to a
// peak of 1; row 0 stays zero.
template <typename T>
void ComputeBandLimited(T* table, bool triangle) {
  const T* sine = SineTable<T>();
  const int length = wb::kWaveTableRowLength;
  std::fill(table, table + length, T(0));
  T peak = 0;
  auto addHarmonic = [&](int h, T gain) {
    T* row = table + size_t(h) * length;
    const T* previous = row - length;
    for (int j = 0; j < length; ++j) {
      row[j] = previous[j] + gain * sine[(32 * h * j) % 65536];
      peak = std::max(peak, std::fabs(row[j]));
    }
  };
  for (int h = 1; h < wb::kWaveTableRows; ++h) {
    if (!triangle) {
      addHarmonic(h, T(1) / T(h));
    } else if (h % 2 == 1) {
      T gain = T(1) / T(h * h);
      addHarmonic(h, h % 4 == 1 ? gain : -gain);
      if (h + 1 < wb::kWaveTableRows) std::memcpy(table + size_t(h + 1) * length, table + size_t(h) * length, length * sizeof(T));
    }
  }
  if (peak > 0) {
    const T scale = T(1) / peak;
    for (size_t i = length; i < kBandEntries; ++i) table[i] *= scale;
  }
}

bool CreateFolderPath(const std::string& folder) {
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at == folder.size() || folder[at] == '/') {
      std::string part = folder.substr(0, at);
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

// Reads the whole table from its cache file; false when the file is missing or shorter than
// the table (a file cut short, say by a full disk, is computed and written again).
bool ReadCacheFile(const std::string& path, void* table, size_t bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<char> scratch(bytes);
  bool ok = std::fread(scratch.data(), 1, bytes, f) == bytes;
  std::fclose(f);
  if (ok) std::memcpy(table, scratch.data(), bytes);
  return ok;
}

// Writes the table beside its final name and renames it into place, so that another process
// never reads a half-written file. Failures are silent.
void WriteCacheFile(const std::string& path, const void* table, size_t bytes) {
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && !CreateFolderPath(path.substr(0, slash))) return;
  wb::ReplaceFileWith(path, table, bytes);
}

template <typename T>
void FillBandTable(T* table, bool triangle, const std::string& path, bool useFile) {
  const size_t bytes = kBandEntries * sizeof(T);
  if (useFile && ReadCacheFile(path, table, bytes)) return;
  std::vector<T> computed(kBandEntries);
  ComputeBandLimited(computed.data(), triangle);
  std::memcpy(table, computed.data(), bytes);
  if (useFile) WriteCacheFile(path, table, bytes);
}

void FillBandTable(const BandTable& t, void* table, const std::string& path, bool useFile) {
  if (t.isDouble) FillBandTable(static_cast<double*>(table), t.triangle, path, useFile);
  else FillBandTable(static_cast<float*>(table), t.triangle, path, useFile);
}

}  // namespace

void* GetWaveTable(const char* name) {
  if (!name) return nullptr;
  std::string_view n(name);
  if (n == "sine") return SineTable<float>();
  if (n == "cosine") return SineTable<float>() + wb::kCosineOffset;
  if (n == "dsine") return SineTable<double>();
  if (n == "dcosine") return SineTable<double>() + wb::kCosineOffset;
  BandTable* t = FindBandTable(n);
  if (!t) return nullptr;
  std::lock_guard lock(g_bandMutex);
  if (t->data) return t->data;
  const size_t bytes = kBandEntries * (t->isDouble ? sizeof(double) : sizeof(float));
  void* data = AllocateZeroed(bytes);
  if (!data) return nullptr;
  // Make sure the sine table exists before a worker needs it.
  if (t->isDouble) SineTable<double>();
  else SineTable<float>();
  std::string path = wb::WaveTableFilePath(t->name);
  bool useFile = wb::WaveTableFileCache();
  if (RunMode() == 0) {
    // The editor goes on at once; the table reads as zeros until the worker has filled it.
    BandTable* table = t;
    table->filled = false;
    TheWorkers().Start([table, data, path, useFile] {
      FillBandTable(*table, data, path, useFile);
      table->filled = true;
    });
  } else {
    FillBandTable(*t, data, path, useFile);
    t->filled = true;
  }
  t->data = data;
  return data;
}

namespace wb {

bool WaveTableHoldsStill(const void* address) {
  if (!address) return false;
  {
    std::lock_guard lock(g_sineMutex);
    const float* sine = SinePointer<float>();
    const double* dsine = SinePointer<double>();
    if (sine && (address == sine || address == sine + kCosineOffset)) return true;
    if (dsine && (address == dsine || address == dsine + kCosineOffset)) return true;
  }
  std::lock_guard lock(g_bandMutex);
  for (const BandTable& t : g_bandTables)
    if (t.data == address) return t.filled;
  return false;
}

bool IsWaveTableName(std::string_view name) {
  return std::find(std::begin(kWaveTableNames), std::end(kWaveTableNames), name) != std::end(kWaveTableNames);
}

void SetWaveTableFileCache(bool on) { g_fileCache = on; }
bool WaveTableFileCache() { return g_fileCache; }

void SetWaveTableFolder(const std::string& folder) {
  std::lock_guard lock(g_folderMutex);
  g_folder = folder;
}

std::string WaveTableFolder() {
  {
    std::lock_guard lock(g_folderMutex);
    if (!g_folder.empty()) return g_folder;
  }
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/Wirebench";  // relative values are ignored
  const char* home = std::getenv("HOME");
  std::string base;
  if (home && home[0] == '/') {
    base = home;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
    base = pw->pw_dir;
  } else {
    base = "/tmp";
  }
  return base + "/.local/share/Wirebench";
}

std::string WaveTableFilePath(const char* name) {
  const BandTable* t = name ? FindBandTable(name) : nullptr;
  if (!t) return std::string();
  return WaveTableFolder() + "/" +
         FormatString("wb_%dx%d_%s_%s.dat", kWaveTableRows, kWaveTableRowLength, t->isDouble ? "d" : "f",
                      t->triangle ? "tri" : "saw").str();
}

void WaitForWaveTables() { TheWorkers().Wait(); }

void FreeWaveTables() {
  WaitForWaveTables();
  std::lock_guard bandLock(g_bandMutex);
  for (BandTable& t : g_bandTables) {
    std::free(t.data);
    t.data = nullptr;
    t.filled = false;
  }
  std::lock_guard sineLock(g_sineMutex);
  std::free(SinePointer<float>());
  SinePointer<float>() = nullptr;
  std::free(SinePointer<double>());
  SinePointer<double>() = nullptr;
}

void BuildWaveTable(const char* name, void* table) {
  const BandTable* t = name ? FindBandTable(name) : nullptr;
  if (t && table) FillBandTable(*t, table, WaveTableFilePath(name), WaveTableFileCache());
}

}  // namespace wb
