// The process-wide wave tables that compiled code reads instead of computing sines and
// band-limited waves. Code names a table by one of eight names; the code object patches the
// table's address into the code.
//
//   "sine"      f32  131072 entries: sin(2*pi*i/65536), two full periods
//   "cosine"    f32  the "sine" table from entry 16384 on
//   "dsine"     f64  131072 entries
//   "dcosine"   f64  the "dsine" table from entry 16384 on
//   "sawtooth"  f32  1024 rows x 2048: row h holds harmonics 1..h, normalised to peak 1
//   "dsawtooth" f64  the same in double precision
//   "triangle"  f32  1024 rows x 2048: odd harmonics up to h
//   "dtriangle" f64  the same in double precision
//
// The band-limited tables are kept as raw cache files (wb_1024x2048_f_saw.dat and so on) in the
// user's data folder and computed only when the file is missing. In the editor (run mode 0) a
// band-limited table is filled on a worker thread; its address is handed out at once, and the
// table reads as zeros until the worker has written it.
#pragma once

#include <string>
#include <string_view>

// The address of the table's first entry, or null for any other name (names are
// case-sensitive). Creates the table on first use.
void* GetWaveTable(const char* name);

namespace wb {

constexpr int kWaveTableRows = 1024;
constexpr int kWaveTableRowLength = 2048;
constexpr int kSineTableLength = 131072;
constexpr int kCosineOffset = 16384;

// The eight table names, as code names them (case-sensitive).
inline constexpr std::string_view kWaveTableNames[] = {"sine",     "cosine",    "dsine",    "dcosine",
                                                       "sawtooth", "dsawtooth", "triangle", "dtriangle"};

// True for the eight wave-table names.
bool IsWaveTableName(std::string_view name);
inline bool IsWaveTableName(const char* name) { return name && IsWaveTableName(std::string_view(name)); }

// The wave-table file cache switch (on by default; the plug-in header may turn it off).
void SetWaveTableFileCache(bool on);
bool WaveTableFileCache();

// The folder of the cache files: the one set here, else $XDG_DATA_HOME/Wirebench, else
// ~/.local/share/Wirebench.
void SetWaveTableFolder(const std::string& folder);
std::string WaveTableFolder();
// The cache file of a band-limited table ("sawtooth", "dsawtooth", "triangle", "dtriangle").
std::string WaveTableFilePath(const char* name);

// Whether `address` is where one of the tables starts (or "cosine" or "dcosine" within a sine
// table) whose entries no longer change: the sine tables, and a band-limited table once it is
// filled (at once outside the editor, in the editor when its worker has written it).
bool WaveTableHoldsStill(const void* address);

// Waits until every worker thread that fills a table has finished.
void WaitForWaveTables();

// Frees every table (after waiting for the workers); the next use makes it again. Code that
// still holds a table's address must be gone: the plug-in's shut-down calls it.
void FreeWaveTables();

// Fills a band-limited table ("sawtooth", "dsawtooth", "triangle", "dtriangle") into the given
// memory on the calling thread, as its first use does: from the cache file when the cache is on
// and the file is whole, else computed (and then written to the file when the cache is on).
void BuildWaveTable(const char* name, void* table);

}  // namespace wb
