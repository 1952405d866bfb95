// The machinery that turns the operation list (InstOperations.def) into code: full parameter and
// argument lists (the connector index appended), and the selection of operations by group or by
// name that forwarding classes use (InstForwarders.inc).
//
// Selection works with the "probe" idiom: a class marks what it forwards by defining
// WB_FWD_<Group> or WB_FWD_<Name> as WB_PP_YES; everything not marked is left to the base class.
#pragma once

#include "model/values/InstTypes.h"

#define WB_PP_CAT(a, b) WB_PP_CAT_(a, b)
#define WB_PP_CAT_(a, b) a##b
#define WB_PP_REM(...) __VA_ARGS__

// WB_PP_IS_YES(x) is 1 when x expands to WB_PP_YES, else 0.
#define WB_PP_YES ~, 1
#define WB_PP_IS_YES(...) WB_PP_IS_YES_(__VA_ARGS__, 0, ~)
#define WB_PP_IS_YES_(a, b, ...) b
#define WB_PP_OR(a, b) WB_PP_CAT(WB_PP_OR_, WB_PP_CAT(a, b))
#define WB_PP_OR_00 0
#define WB_PP_OR_01 1
#define WB_PP_OR_10 1
#define WB_PP_OR_11 1
#define WB_PP_ANDNOT(a, b) WB_PP_CAT(WB_PP_ANDNOT_, WB_PP_CAT(a, b))
#define WB_PP_ANDNOT_00 0
#define WB_PP_ANDNOT_01 0
#define WB_PP_ANDNOT_10 1
#define WB_PP_ANDNOT_11 0

// The parameters and arguments of an operation with its connector index.
#define WB_INST_FULL_PARAMS(Index, Params) WB_PP_CAT(WB_INST_PARAMS_, Index)(WB_PP_REM Params)
#define WB_INST_PARAMS_No(...) (__VA_ARGS__)
#define WB_INST_PARAMS_In(...) (__VA_ARGS__ __VA_OPT__(,) WORD inIndex)
#define WB_INST_PARAMS_Out(...) (__VA_ARGS__ __VA_OPT__(,) WORD outIndex)
#define WB_INST_FULL_ARGS(Index, Args) WB_PP_CAT(WB_INST_ARGS_, Index)(WB_PP_REM Args)
#define WB_INST_ARGS_No(...) (__VA_ARGS__)
#define WB_INST_ARGS_In(...) (__VA_ARGS__ __VA_OPT__(,) inIndex)
#define WB_INST_ARGS_Out(...) (__VA_ARGS__ __VA_OPT__(,) outIndex)
// The arguments with another index in place of the operation's own.
#define WB_INST_ARGS_WITH(Index, Args, IndexExpr) WB_PP_CAT(WB_INST_ARGSW_, Index)(IndexExpr, WB_PP_REM Args)
#define WB_INST_ARGSW_No(IndexExpr, ...) (__VA_ARGS__)
#define WB_INST_ARGSW_In(IndexExpr, ...) (__VA_ARGS__ __VA_OPT__(,) IndexExpr)
#define WB_INST_ARGSW_Out(IndexExpr, ...) (__VA_ARGS__ __VA_OPT__(,) IndexExpr)

// Whether a class selected an operation (by its group or its name) for forwarding.
#define WB_INST_SELECTED(Group, Name) \
  WB_PP_OR(WB_PP_IS_YES(WB_PP_CAT(WB_FWD_, Group)), WB_PP_IS_YES(WB_PP_CAT(WB_FWD_, Name)))

namespace wb {
// The number of operations in the list (slot 0, the destructor, not counted).
constexpr int kInstOperationCount = 0
#define WB_INST_OP(Group, Impl, Ret, Name, Params, Args, Index, Neutral) +1
#include "model/InstOperations.def"
#undef WB_INST_OP
    ;
}  // namespace wb
