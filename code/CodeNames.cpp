// The tables of built-in code names: engine offsets and built-in constants.
#include "code/CodeNames.h"

#include "code/DataBlock.h"

namespace {

namespace block = wb::datablock;
// Holds the fixed names that compiled code may use without declaring them, and answers lookups on
// them. One table maps names to data block offsets, a second maps names to constant bit patterns,
// and a third gives the value kind for each name of the other two. The lookup functions scan the
// first two tables, and the span functions hand out whole tables. The tables are constant, so
// there is no setup order.
constexpr wb::EngineOffset kEngineOffsets[] = {
    {"_CHANNEL_GATE_OFFSET", block::kGateOffset},
    {"_CHANNEL_TRIGGER_OFFSET", block::kTriggerOffset},
    {"_SAMPLE_POS_OFFSET", block::kSamplePosOffset},
    {"_FRAME_POS_OFFSET", block::kFramePosOffset},
    {"_CHANNEL_MASK_OFFSET", block::kChannelMaskOffset},
    {"_IS_POLY_PROCESS", block::kIsPolyOffset},
    {"_CHANNEL_CHANNEL_ID_OFFSET", block::kChannelIdOffset},
    {"_CHANNEL_NOTE_ID_OFFSET", block::kNoteIdOffset},
    {"_CHANNEL_VOICE_ID_OFFSET", block::kVoiceIdOffset},
};

// Each float constant followed by its double twin.
constexpr wb::BuiltinConstant kConstants[] = {
    {"_PI", false, 0x40490FDB},        {"_DPI", true, 0x400921FB54442D18},
    {"_E", false, 0x402DF854},         {"_DE", true, 0x4005BF0A8B145769},
    {"_SQRT2", false, 0x3FB504F3},     {"_DSQRT2", true, 0x3FF6A09E667F3BCD},
    {"_ABS", false, 0x7FFFFFFF},       {"_DABS", true, 0x7FFFFFFFFFFFFFFF},
    {"_SIGN", false, 0x80000000},      {"_DSIGN", true, 0x8000000000000000},
    {"_DENORM", false, 0x219392EF},    {"_DDENORM", true, 0x16687E92154EF7AC},
    {"_ZERO", false, 0x00000000},      {"_DZERO", true, 0x0000000000000000},
    {"_ONE", false, 0x3F800000},       {"_DONE", true, 0x3FF0000000000000},
    {"_MONE", false, 0xBF800000},      {"_DMONE", true, 0xBFF0000000000000},
};

// Repeats the names of the two tables above, in the same order, with their kinds. Nothing ties the
// tables together, so a name added or removed above needs the same change here. An entry with
// isDouble set, such as _DPI, is BUILTIN_DOUBLE here.
constexpr BuiltinCodeName kBuiltinNames[] = {
    {"_CHANNEL_GATE_OFFSET", BUILTIN_INT},
    {"_CHANNEL_TRIGGER_OFFSET", BUILTIN_INT},
    {"_SAMPLE_POS_OFFSET", BUILTIN_INT},
    {"_FRAME_POS_OFFSET", BUILTIN_INT},
    {"_CHANNEL_MASK_OFFSET", BUILTIN_INT},
    {"_IS_POLY_PROCESS", BUILTIN_INT},
    {"_CHANNEL_CHANNEL_ID_OFFSET", BUILTIN_INT},
    {"_CHANNEL_NOTE_ID_OFFSET", BUILTIN_INT},
    {"_CHANNEL_VOICE_ID_OFFSET", BUILTIN_INT},
    {"_PI", BUILTIN_FLOAT},     {"_DPI", BUILTIN_DOUBLE},
    {"_E", BUILTIN_FLOAT},      {"_DE", BUILTIN_DOUBLE},
    {"_SQRT2", BUILTIN_FLOAT},  {"_DSQRT2", BUILTIN_DOUBLE},
    {"_ABS", BUILTIN_FLOAT},    {"_DABS", BUILTIN_DOUBLE},
    {"_SIGN", BUILTIN_FLOAT},   {"_DSIGN", BUILTIN_DOUBLE},
    {"_DENORM", BUILTIN_FLOAT}, {"_DDENORM", BUILTIN_DOUBLE},
    {"_ZERO", BUILTIN_FLOAT},   {"_DZERO", BUILTIN_DOUBLE},
    {"_ONE", BUILTIN_FLOAT},    {"_DONE", BUILTIN_DOUBLE},
    {"_MONE", BUILTIN_FLOAT},   {"_DMONE", BUILTIN_DOUBLE},
};

}  // namespace

std::span<const BuiltinCodeName> BuiltinCodeNames() { return kBuiltinNames; }

namespace wb {

std::span<const EngineOffset> EngineOffsets() { return kEngineOffsets; }
std::span<const BuiltinConstant> BuiltinConstants() { return kConstants; }

// Compares the whole name, so "_P" does not find "_PI". The result points into the static table:
// it stays valid and must not be freed.
const EngineOffset* FindEngineOffset(std::string_view name) {
  for (const EngineOffset& e : kEngineOffsets)
    if (name == e.name) return &e;
  return nullptr;
}

const BuiltinConstant* FindBuiltinConstant(std::string_view name) {
  for (const BuiltinConstant& c : kConstants)
    if (name == c.name) return &c;
  return nullptr;
}

}  // namespace wb
