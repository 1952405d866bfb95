// Stateless per-sample stream operations.
//
// CInstStreamMath / CInstStreamMathDouble: one class for the arithmetic kinds, the type id
//   choosing the operation (add sub mul div min max rcp abs inv sqrt; older ids load as their
//   current kind). min and max follow the SSE instructions (in1 when either is not a number); the
//   float rcp is the approximate reciprocal, the double one an exact division.
// CInstStreamCompare / CInstStreamCompareDouble: lt lte gt gte eq as a boolean stream; gt is
//   "not <=" and gte "not <", so they are true for a value that is not a number.
// CInstStreamRound / CInstStreamRoundDouble: trunc floor ceil nearest through a 32-bit integer
//   (outside its range, and for a value that is not a number, -2147483648).
// CInstStreamSelect / CInstStreamSelectDouble: in2 ? in1 : in0 per lane, in2 true where it is not
//   0.0 as a float.
// CInstStreamSin1, CInstStreamCos1, CInstStreamTan1 and their Double forms: the sine table at
//   round(in0 x 65536) AND 65535 (the cosine table, their quotient for the tangent).
// CInstStreamPack / CInstStreamUnpack and their Double forms: four Mono streams' lane 0 into the
//   four lanes of a Mono4 stream and back (unpack writes lane k to lane 0 of output k).
// CInstStreamToDouble, CInstStreamDoubleToStream: the precision of a stream.
#pragma once

#include "components/stream/InstStreamKind.h"

// A class whose type id selects one of several texts (cache key "Class:variant").
class CInstStreamVariantKind : public CInstStreamKind {
 public:
  CInstStreamVariantKind(int typeId, CInstCustom* parent, Gdiplus::PointF position, const char* className,
                         CString (*text)(const CString& variant, int target));
  const CString& GetVariant() const { return m_variant; }

 private:
  CString m_variant;
};

#define WB_STREAM_VARIANT_KIND(Name)                                                     \
  class Name : public CInstStreamVariantKind {                                           \
   public:                                                                               \
    Name(int typeId, CInstCustom* parent, Gdiplus::PointF position)                      \
        : CInstStreamVariantKind(typeId, parent, position, #Name, &CodeText) {}          \
    static CString CodeText(const CString& variant, int target);                         \
    static const char* const kVariants[];                                                \
  };

WB_STREAM_VARIANT_KIND(CInstStreamMath)
WB_STREAM_VARIANT_KIND(CInstStreamMathDouble)
WB_STREAM_VARIANT_KIND(CInstStreamCompare)
WB_STREAM_VARIANT_KIND(CInstStreamCompareDouble)
WB_STREAM_VARIANT_KIND(CInstStreamRound)
WB_STREAM_VARIANT_KIND(CInstStreamRoundDouble)
#undef WB_STREAM_VARIANT_KIND

WB_STREAM_FIXED_KIND(CInstStreamSelect)
WB_STREAM_FIXED_KIND(CInstStreamSelectDouble)
WB_STREAM_FIXED_KIND(CInstStreamSin1)
WB_STREAM_FIXED_KIND(CInstStreamSin1Double)
WB_STREAM_FIXED_KIND(CInstStreamCos1)
WB_STREAM_FIXED_KIND(CInstStreamCos1Double)
WB_STREAM_FIXED_KIND(CInstStreamTan1)
WB_STREAM_FIXED_KIND(CInstStreamTan1Double)
WB_STREAM_FIXED_KIND(CInstStreamPack)
WB_STREAM_FIXED_KIND(CInstStreamPackDouble)
WB_STREAM_FIXED_KIND(CInstStreamUnpack)
WB_STREAM_FIXED_KIND(CInstStreamUnpackDouble)
WB_STREAM_FIXED_KIND(CInstStreamToDouble)
WB_STREAM_FIXED_KIND(CInstStreamDoubleToStream)
