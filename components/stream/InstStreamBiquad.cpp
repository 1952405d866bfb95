// The biquad section and its low-pass coefficients: their texts.
#include "components/stream/InstStreamBiquad.h"

using wb::streamtext::TableLoad;

namespace {
// Scales a cutoff to a table index: 0.5 gives 8192, an eighth of a period, where sine and cosine
// are equal.
constexpr int kQuarterTable = 16384;  // a quarter period of the sine table
}

// Computes w = in0 - in4*d1 - in5*d2, then out0 = in1*w + in2*d1 + in3*d2. The delays move last,
// d2 before d1, because both sums need the old values. Adding and subtracting DENORM rounds far
// smaller values to zero, keeping slow denormals out of d2. With in1 to in3 at 1, 2, 1 and no
// feedback, a single 1 comes out as 1, 2, 1.
CString CInstStreamBiquad::CodeText(int) {
  return "float d1=0;float d2=0;float DENORM=1e-18;"
         "movaps xmm0,in0;movaps xmm1,in4;mulps xmm1,d1;subps xmm0,xmm1;movaps xmm1,in5;mulps xmm1,d2;"
         "subps xmm0,xmm1;"  // w
         "movaps xmm2,in1;mulps xmm2,xmm0;movaps xmm3,in2;mulps xmm3,d1;addps xmm2,xmm3;"
         "movaps xmm3,in3;mulps xmm3,d2;addps xmm2,xmm3;movaps out0,xmm2;"
         "movaps xmm3,d1;addps xmm3,DENORM;subps xmm3,DENORM;movaps d2,xmm3;movaps d1,xmm0;";
}

CString CInstStreamBiquadDouble::CodeText(int) {
  CString text = "streamdoublein in0,in1,in2,in3,in4,in5;streamdoubleout out0;double d1=0;double d2=0;";
  // An SSE register holds two doubles, so lanes 0-1 and 2-3 are done in turn. Each %d takes one h,
  // so an added operand needs another argument.
  for (int h = 0; h <= 2; h += 2)
    text += FormatString(
        "movapd xmm0,in0[%d];movapd xmm1,in4[%d];mulpd xmm1,d1[%d];subpd xmm0,xmm1;movapd xmm1,in5[%d];"
        "mulpd xmm1,d2[%d];subpd xmm0,xmm1;"
        "movapd xmm2,in1[%d];mulpd xmm2,xmm0;movapd xmm3,in2[%d];mulpd xmm3,d1[%d];addpd xmm2,xmm3;"
        "movapd xmm3,in3[%d];mulpd xmm3,d2[%d];addpd xmm2,xmm3;movapd out0[%d],xmm2;"
        "movapd xmm3,d1[%d];movapd d2[%d],xmm3;movapd d1[%d],xmm0;",
        h, h, h, h, h, h, h, h, h, h, h, h, h, h);
  return text;
}

CString CInstStreamBiquadCoefs::CodeText(int target) {
  CString text = FormatString(
      "float fONE=1;float fMAXCUTOFF=0.997;float fMINCUTOFF=0.01;float fQUARTERTABLESIZE=%d;float sin=0;"
      "float cos=0;int tmp=0;",
      kQuarterTable);
  // Runs when the low two bits of ecx are zero; otherwise the outputs keep their values. The upper
  // limit keeps the cosine divisor away from zero, and minps turns a not-a-number cutoff into
  // 0.997.
  text +=
      "test ecx,3;jnz end;"
      "movaps xmm0,in0;minps xmm0,fMAXCUTOFF;maxps xmm0,fMINCUTOFF;mulps xmm0,fQUARTERTABLESIZE;"
      "cvtps2dq xmm0,xmm0;movaps tmp,xmm0;push rcx;";
  // Each lane has its own index, so the tables are read one lane at a time. The lookup uses rcx,
  // hence the push before and the pop after.
  for (int lane = 0; lane < 4; ++lane) {
    text += FormatString("mov eax,tmp[%d];", lane);
    text += TableLoad(target, "fld", "rcx", "sine", "rax*4") + FormatString("fstp sin[%d];", lane);
    text += TableLoad(target, "fld", "rcx", "cosine", "rax*4") + FormatString("fstp cos[%d];", lane);
  }
  // With K = sin/cos, n is about 1/(1 + K*K + K/in1). Cutoff 0.5 and in1 = 1 give K = 1 and n =
  // 1/3, so out0 to out4 are about 1/3, 2/3, 1/3, 0, 1/3.
  text +=
      "pop rcx;"
      "movaps xmm1,sin;divps xmm1,cos;movaps xmm2,xmm1;mulps xmm2,xmm1;divps xmm1,in1;"  // K2, kq
      "movaps xmm3,xmm2;addps xmm3,fONE;movaps xmm4,xmm3;addps xmm3,xmm1;rcpps xmm3,xmm3;"  // n
      "subps xmm4,xmm1;mulps xmm4,xmm3;"                                                   // a2
      "movaps xmm5,xmm2;mulps xmm5,xmm3;movaps out0,xmm5;movaps out2,xmm5;addps xmm5,xmm5;movaps out1,xmm5;"
      "subps xmm5,xmm3;subps xmm5,xmm3;movaps out3,xmm5;movaps out4,xmm4;"
      "end:";
  return text;
}

CString CInstStreamBiquadCoefsDouble::CodeText(int target) {
  CString text = FormatString(
      "streamdoublein in0,in1;streamdoubleout out0,out1,out2,out3,out4;double dONE=1;double dMAXCUTOFF=0.997;"
      "double dMINCUTOFF=0.01;double dQUARTERTABLESIZE=%d;double sin=0;double cos=0;int tmp=0;",
      kQuarterTable);
  text += "test ecx,3;jnz end;";
  // Both pairs' table indices packed into four integers, as byte offsets into the double tables.
  for (int h = 0; h <= 2; h += 2)
    text += FormatString(
        "movapd xmm%d,in0[%d];minpd xmm%d,dMAXCUTOFF;maxpd xmm%d,dMINCUTOFF;mulpd xmm%d,dQUARTERTABLESIZE;"
        "cvtpd2dq xmm%d,xmm%d;",
        h / 2, h, h / 2, h / 2, h / 2, h / 2, h / 2);
  // The shift multiplies the indices by 8, the size of a double, so the lookups use rax unscaled:
  // 8192 becomes 65536.
  text += "movlhps xmm0,xmm1;pslld xmm0,3;movaps tmp,xmm0;push rcx;";
  for (int lane = 0; lane < 4; ++lane) {
    text += FormatString("mov eax,tmp[%d];", lane);
    text += TableLoad(target, "dfld", "rcx", "dsine", "rax") + FormatString("dfstp sin[%d];", lane);
    text += TableLoad(target, "dfld", "rcx", "dcosine", "rax") + FormatString("dfstp cos[%d];", lane);
  }
  text += "pop rcx;";
  // Same formulas as the float version, but n comes from a full division instead of the
  // approximate rcpps.
  for (int h = 0; h <= 2; h += 2)
    text += FormatString(
        "movapd xmm1,sin[%d];divpd xmm1,cos[%d];movapd xmm2,xmm1;mulpd xmm2,xmm1;divpd xmm1,in1[%d];"
        "movapd xmm3,xmm2;addpd xmm3,dONE;movapd xmm4,xmm3;addpd xmm3,xmm1;movapd xmm6,dONE;divpd xmm6,xmm3;"
        "subpd xmm4,xmm1;mulpd xmm4,xmm6;"
        "movapd xmm5,xmm2;mulpd xmm5,xmm6;movapd out0[%d],xmm5;movapd out2[%d],xmm5;addpd xmm5,xmm5;"
        "movapd out1[%d],xmm5;subpd xmm5,xmm6;subpd xmm5,xmm6;movapd out3[%d],xmm5;movapd out4[%d],xmm4;",
        h, h, h, h, h, h, h, h);
  // The label must follow both halves, so that the skip jumps over the whole calculation and its
  // push and pop.
  return text + "end:";
}
