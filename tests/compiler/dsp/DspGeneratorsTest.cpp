// The generators of the DSP translator's operators, functions and blocks against their exact
// texts: unary operators and folds, the one-argument functions, sin1/cos1/tan1 through the sine
// table, the conditional's three placements, hop and loop blocks, array element reads and
// stores; every text must assemble for both targets. The fold table is checked against python.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "compiler/dsp/DspTranslator.h"
#include "tests/support/DspText.h"
#include "tests/support/RunShell.h"

namespace {

using wb::test::AssemblerError;
using wb::test::Translate;
using Golden = wb::test::DspGolden;

// Each case pins a whole translated text, so the order in which names are first needed matters as
// much as the instructions. A constant or temporary joins the last declaration line if that line
// has the same type and fewer than five names; otherwise it opens a new one. In the loop(x * 2)
// case x, y, _F_2, _f_tmp and _F_32768 fill the first line, so _F_1 starts a second float line.
TEST(DspGenerators, GoldenTexts) {
  // Label numbers are character offsets into the DSP text, so even one added space in a source
  // string changes them: the first hop's 13 is the offset just after its "(", while loop39 has the
  // offset of its "{". An array element takes four lanes: a[3] is read at a[12], and d[1](1) at
  // d[5]. A computed index is clamped to 0..count-1, truncated, then shifted to bytes, by 4 for
  // float and int elements (16 bytes) and by 5 for double ones (32 bytes).
  const Golden cases[] = {
      {"float x, y; y = -x; y = -(x + y); y = ~x;",
       "float x, y, _F_0X80000000=0x80000000, _F_0XFFFFFFFF=0xffffffff;\n"
       "\n"
       "// '-' Unary Operator\n"
       "xorps xmm0,xmm0;\n"
       "subps xmm0,x;\n"
       "\n"
       "// Assignment to 'y'\n"
       "movaps y,xmm0;\n"
       "\n"
       "// '+' Operator\n"
       "movaps xmm0,x;\n"
       "addps xmm0,y;\n"
       "\n"
       "// '-' Unary Operator\n"
       "xorps xmm0,_F_0X80000000;\n"
       "\n"
       "// Assignment to 'y'\n"
       "movaps y,xmm0;\n"
       "\n"
       "// '~' Unary Operator\n"
       "movaps xmm0,_F_0XFFFFFFFF;\n"
       "xorps xmm0,x;\n"
       "\n"
       "// Assignment to 'y'\n"
       "movaps y,xmm0;\n"},
      {"bool b; b = ~b;",
       "bool b;\n"
       "\n"
       "// '~' Unary Operator\n"
       "xorps xmm0,xmm0;\n"
       "cmpps xmm0,b,0;\n"
       "\n"
       "// Assignment to 'b'\n"
       "movaps b,xmm0;\n"},
      {"int i; i = -(i + i); i = ~(i + i); i = -i;",
       "int i, _I_0XFFFFFFFF=0xffffffff;\n"
       "\n"
       "// '+' Operator\n"
       "movaps xmm0,i;\n"
       "paddd xmm0,i;\n"
       "\n"
       "// '-' Unary Operator\n"
       "pxor xmm1,xmm1;\n"
       "psubd xmm1,xmm0;\n"
       "\n"
       "// Assignment to 'i'\n"
       "movaps i,xmm1;\n"
       "\n"
       "// '+' Operator\n"
       "movaps xmm0,i;\n"
       "paddd xmm0,i;\n"
       "\n"
       "// '~' Unary Operator\n"
       "pxor xmm0,_I_0XFFFFFFFF;\n"
       "\n"
       "// Assignment to 'i'\n"
       "movaps i,xmm0;\n"
       "\n"
       "// '-' Unary Operator\n"
       "pxor xmm0,xmm0;\n"
       "psubd xmm0,i;\n"
       "\n"
       "// Assignment to 'i'\n"
       "movaps i,xmm0;\n"},
      {"double d; d = -(d + d); d = ~d;",
       "double d, _D_0X8000000000000000=0x8000000000000000, _D_0XFFFFFFFFFFFFFFFF=0xffffffffffffffff;\n"
       "\n"
       "// '+' Operator\n"
       "movaps xmm0,d;\n"
       "movaps xmm1,d[2];\n"
       "addpd xmm0,d;\n"
       "addpd xmm1,d[2];\n"
       "\n"
       "// '-' Unary Operator\n"
       "xorpd xmm0,_D_0X8000000000000000;\n"
       "xorpd xmm1,_D_0X8000000000000000[2];\n"
       "\n"
       "// Assignment to 'd'\n"
       "movaps d,xmm0;\n"
       "movaps d[2],xmm1;\n"
       "\n"
       "// '~' Unary Operator\n"
       "movapd xmm0,_D_0XFFFFFFFFFFFFFFFF;\n"
       "movapd xmm1,_D_0XFFFFFFFFFFFFFFFF[2];\n"
       "xorpd xmm0,d;\n"
       "xorpd xmm1,d[2];\n"
       "\n"
       "// Assignment to 'd'\n"
       "movaps d,xmm0;\n"
       "movaps d[2],xmm1;\n"},
      {"float y; y = -2 * 3 + ~0;",
       "float y, _F_0XFFFFFFFF=0xffffffff;\n"
       "\n"
       "// '*' Operator -> optimized out\n"
       "// '~' Unary Operator -> optimized out\n"
       "// '+' Operator -> optimized out\n"
       "// Assignment to 'y'\n"
       "movaps xmm0,_F_0XFFFFFFFF;\n"
       "movaps y,xmm0;\n"},
      {"int v; v = abs(v);",
       "int v;\n"
       "\n"
       "// 'Abs' Function\n"
       "movaps xmm0,v;\n"
       "movaps xmm1,xmm0;\n"
       "psrad xmm1,32;\n"
       "pxor xmm0,xmm1;\n"
       "psubd xmm0,xmm1;\n"
       "\n"
       "// Assignment to 'v'\n"
       "movaps v,xmm0;\n"},
      {"double a, b; int i; i = round(a + b);",
       "double a, b;\n"
       "int i;\n"
       "\n"
       "// '+' Operator\n"
       "movaps xmm0,a;\n"
       "movaps xmm1,a[2];\n"
       "addpd xmm0,b;\n"
       "addpd xmm1,b[2];\n"
       "\n"
       "// 'RndInt' Function\n"
       "cvtpd2dq xmm2,xmm0;\n"
       "cvtpd2dq xmm3,xmm1;\n"
       "shufps xmm2,xmm3,68;\n"
       "\n"
       "// Assignment to 'i'\n"
       "movaps i,xmm2;\n"},
      {"float x; double d; int i; x = abs(-2.5) + sign(-0) + sign(5); i = rndint(x); i = round(x); d = sign(d);",
       "float x;\n"
       "double d;\n"
       "int i;\n"
       "float _F_2P5=2.5;\n"
       "double _D_0X8000000000000000=0x8000000000000000, _D_1=1;\n"
       "\n"
       "// 'Abs' Function -> optimized out\n"
       "// 'Sign' Function -> optimized out\n"
       "// '+' Operator -> optimized out\n"
       "// 'Sign' Function -> optimized out\n"
       "// '+' Operator -> optimized out\n"
       "// Assignment to 'x'\n"
       "movaps xmm0,_F_2P5;\n"
       "movaps x,xmm0;\n"
       "\n"
       "// 'RndInt' Function\n"
       "cvtps2dq xmm0,x;\n"
       "\n"
       "// Assignment to 'i'\n"
       "movaps i,xmm0;\n"
       "\n"
       "// 'RndInt' Function\n"
       "cvtps2dq xmm0,x;\n"
       "\n"
       "// Assignment to 'i'\n"
       "movaps i,xmm0;\n"
       "\n"
       "// 'Sign' Function\n"
       "movaps xmm0,d;\n"
       "movaps xmm1,d[2];\n"
       "andpd xmm0,_D_0X8000000000000000;\n"
       "andpd xmm1,_D_0X8000000000000000[2];\n"
       "orpd xmm0,_D_1;\n"
       "orpd xmm1,_D_1[2];\n"
       "\n"
       "// Assignment to 'd'\n"
       "movaps d,xmm0;\n"
       "movaps d[2],xmm1;\n"},
      {"float x; int i; bool b; x = float(x); x = sqrt(x); x = sqrt(i); i = denorm(i); b = bool(b); x = denorm(x);",
       "float x;\n"
       "int i;\n"
       "bool b;\n"
       "\n"
       "// 'Float' Function -> optimized out\n"
       "// Assignment to 'x'\n"
       "movaps xmm0,x;\n"
       "movaps x,xmm0;\n"
       "\n"
       "// 'Sqrt' Function\n"
       "sqrtps xmm0,x;\n"
       "\n"
       "// Assignment to 'x'\n"
       "movaps x,xmm0;\n"
       "\n"
       "// 'Sqrt' Function\n"
       "// -> Cast operand to float \n"
       "cvtdq2ps xmm0,i;\n"
       "\n"
       "sqrtps xmm0,xmm0;\n"
       "\n"
       "// Assignment to 'x'\n"
       "movaps x,xmm0;\n"
       "\n"
       "// 'Denorm' Function\n"
       "\n"
       "// Assignment to 'i'\n"
       "movaps xmm0,i;\n"
       "movaps i,xmm0;\n"
       "\n"
       "// 'Bool' Function -> optimized out\n"
       "// Assignment to 'b'\n"
       "movaps xmm0,b;\n"
       "movaps b,xmm0;\n"
       "\n"
       "// 'Denorm' Function\n"
       "movaps xmm0,x;\n"
       "addps xmm0,_DENORM;\n"
       "subps xmm0,_DENORM;\n"
       "\n"
       "// Assignment to 'x'\n"
       "movaps x,xmm0;\n"},
      {"float x, y; y{2} = exp(x);",
       "float x, y, _f_tmp, _f_tmp2, _f_tmp3;\n"
       "float _F_0P5=0.5;\n"
       "\n"
       "// 'Exp' Function\n"
       "movaps xmm0,_E;\n"
       "movaps _f_tmp,xmm0;\n"
       "movaps xmm0,x;\n"
       "movaps _f_tmp2,xmm0;\n"
       "\n"
       "\t// SSE Channel 3\n"
       "\tfld _f_tmp2[2];\n"
       "\tfld _f_tmp[2];\n"
       "\tfyl2x;\n"
       "\tfld st(0);\n"
       "\tfld _F_0P5[2];\n"
       "\tfsub;\n"
       "\tfrndint;\n"
       "\tfxch;\n"
       "\tfld st(1);\n"
       "\tfsub;\n"
       "\tf2xm1;\n"
       "\tfld1;\n"
       "\tfadd;\n"
       "\tfxch;\n"
       "\tfld1;\n"
       "\tfscale;\n"
       "\tfstp st(1);\n"
       "\tfmul;\n"
       "\tfstp _f_tmp3[2];\n"
       "\n"
       "movaps xmm0,_f_tmp3;\n"
       "\n"
       "// Broadcast/Selective assignment to float/int 'y'\n"
       "movaps _f_tmp,xmm0;\n"
       "push eax;\n"
       "mov eax,_f_tmp[2]; mov y[2],eax;\n"
       "pop eax;\n"},
      {"float x, y; y = sin1(0.25) + tan1(0);",
       "float x, y, _F_1=1;\n"
       "\n"
       "// 'Sin' Function -> optimized out\n"
       "// 'Tan' Function { -> optimized out\n"
       "// '+' Operator -> optimized out\n"
       "// Assignment to 'y'\n"
       "movaps xmm0,_F_1;\n"
       "movaps y,xmm0;\n"},
      {"float x, y, z; z = (x + x) ? (y + y) : (z + z);",
       "float x, y, z, _F_0XFFFFFFFF=0xffffffff;\n"
       "\n"
       "// '+' Operator\n"
       "movaps xmm0,x;\n"
       "addps xmm0,x;\n"
       "\n"
       "// '+' Operator\n"
       "movaps xmm1,y;\n"
       "addps xmm1,y;\n"
       "\n"
       "// '+' Operator\n"
       "movaps xmm2,z;\n"
       "addps xmm2,z;\n"
       "\n"
       "// Conditional\n"
       "cmpeqps xmm0,_ZERO;\n"
       "movaps xmm3,_F_0XFFFFFFFF;\n"
       "xorps xmm3,xmm0;\n"
       "andps xmm3,xmm1;\n"
       "andps xmm0,xmm2;\n"
       "orps xmm0,xmm3;\n"
       "\n"
       "// Assignment to 'z'\n"
       "movaps z,xmm0;\n"},
      {"int c, a, b; a = c ? a : b;",
       "int c, a, b, _I_0XFFFFFFFF=0xffffffff;\n"
       "\n"
       "// Conditional\n"
       "movaps xmm0,c;\n"
       "pcmpeqd xmm0,_ZERO;\n"
       "movaps xmm1,xmm0;\n"
       "pxor xmm0,_I_0XFFFFFFFF;\n"
       "pand xmm0,a;\n"
       "pand xmm1,b;\n"
       "por xmm1,xmm0;\n"
       "\n"
       "// Assignment to 'a'\n"
       "movaps a,xmm1;\n"},
      {"float c, a, b; a = c ? a : (b + b);",
       "float c, a, b, _F_0XFFFFFFFF=0xffffffff;\n"
       "\n"
       "// '+' Operator\n"
       "movaps xmm0,b;\n"
       "addps xmm0,b;\n"
       "\n"
       "// Conditional\n"
       "movaps xmm1,c;\n"
       "cmpeqps xmm1,_ZERO;\n"
       "andps xmm0,xmm1;\n"
       "xorps xmm1,_F_0XFFFFFFFF;\n"
       "andps xmm1,a;\n"
       "orps xmm0,xmm1;\n"
       "\n"
       "// Assignment to 'a'\n"
       "movaps a,xmm0;\n"},
      {"double c, a, b; a = (c + c) ? a : b;",
       "double c, a, b, _D_0XFFFFFFFFFFFFFFFF=0xffffffffffffffff;\n"
       "\n"
       "// '+' Operator\n"
       "movaps xmm0,c;\n"
       "movaps xmm1,c[2];\n"
       "addpd xmm0,c;\n"
       "addpd xmm1,c[2];\n"
       "\n"
       "// Conditional\n"
       "cmpeqpd xmm0,_DZERO;\n"
       "cmpeqpd xmm1,_DZERO[2];\n"
       "movapd xmm2,_D_0XFFFFFFFFFFFFFFFF;\n"
       "movapd xmm3,_D_0XFFFFFFFFFFFFFFFF[2];\n"
       "xorpd xmm2,xmm0;\n"
       "xorpd xmm3,xmm1;\n"
       "andpd xmm2,a;\n"
       "andpd xmm3,a[2];\n"
       "andpd xmm0,b;\n"
       "andpd xmm1,b[2];\n"
       "orpd xmm0,xmm2;\n"
       "orpd xmm1,xmm3;\n"
       "\n"
       "// Assignment to 'a'\n"
       "movaps a,xmm0;\n"
       "movaps a[2],xmm1;\n"},
      {"bool c; float a, b; b = 1 ? a : b; b = 0 ? a : b; b = c ? 2 : 0.5;",
       "bool c;\n"
       "float a, b, _F_0P5=0.5, _F_2=2, _F_0XFFFFFFFF=0xffffffff;\n"
       "\n"
       "// Conditional -> optimized out\n"
       "// Assignment to 'b'\n"
       "movaps xmm0,a;\n"
       "movaps b,xmm0;\n"
       "\n"
       "// Conditional -> optimized out\n"
       "// Assignment to 'b'\n"
       "movaps xmm0,b;\n"
       "movaps b,xmm0;\n"
       "\n"
       "// Conditional\n"
       "movaps xmm0,c;\n"
       "cmpeqps xmm0,_ZERO;\n"
       "movaps xmm1,xmm0;\n"
       "xorps xmm0,_F_0XFFFFFFFF;\n"
       "andps xmm0,_F_2;\n"
       "andps xmm1,_F_0P5;\n"
       "orps xmm1,xmm0;\n"
       "\n"
       "// Assignment to 'b'\n"
       "movaps b,xmm1;\n"},
      {"float y; hop(16) { y = y + 1; hop(4) { y = 0; } }",
       "float y, _F_1=1, _F_0=0;\n"
       "\n"
       "// Hop {\n"
       "test ecx,15;\n"
       "jnz hop13;\n"
       "\n"
       "// '+' Operator\n"
       "movaps xmm0,y;\n"
       "addps xmm0,_F_1;\n"
       "\n"
       "// Assignment to 'y'\n"
       "movaps y,xmm0;\n"
       "\n"
       "// Hop {\n"
       "test ecx,3;\n"
       "jnz hop34;\n"
       "\n"
       "// Assignment to 'y'\n"
       "movaps xmm0,_F_0;\n"
       "movaps y,xmm0;\n"
       "hop34:\n"
       "// } Hop\n"
       "hop13:\n"
       "// } Hop\n"},
      {"float y; stage(0) { y = 0; hop(2) { y = 1; } loop(2) { y = 2; } }",
       "float y, _F_0=0, _F_1=1, _F_2=2;\n"
       "stage0;\n"
       "\n"
       "// Assignment to 'y'\n"
       "movaps xmm0,_F_0;\n"
       "movaps y,xmm0;\n"
       "\n"
       "// Hop {\n"
       "test ecx,1;\n"
       "jnz hop31;\n"
       "\n"
       "// Assignment to 'y'\n"
       "movaps xmm0,_F_1;\n"
       "movaps y,xmm0;\n"
       "hop31:\n"
       "// } Hop\n"
       "\n"
       "// Loop (2) {\n"
       "push eax;\n"
       "mov eax,2;\n"
       "loop53:\n"
       "push eax;\n"
       "\n"
       "// Assignment to 'y'\n"
       "movaps xmm0,_F_2;\n"
       "movaps y,xmm0;\n"
       "pop eax;\n"
       "dec eax;\n"
       "jg loop53; \n"
       "pop eax;\n"
       "// } Loop\n"},
      {"float y; loop(1) { y = 1; } loop(0x10) { y = 2; }",
       "float y, _F_1=1, _F_2=2;\n"
       "\n"
       "// Assignment to 'y'\n"
       "movaps xmm0,_F_1;\n"
       "movaps y,xmm0;\n"
       "\n"
       "// Loop (0x10) {\n"
       "push eax;\n"
       "mov eax,0x10;\n"
       "loop39:\n"
       "push eax;\n"
       "\n"
       "// Assignment to 'y'\n"
       "movaps xmm0,_F_2;\n"
       "movaps y,xmm0;\n"
       "pop eax;\n"
       "dec eax;\n"
       "jg loop39; \n"
       "pop eax;\n"
       "// } Loop\n"},
      // an expression count: lane 0, at most 32768, converted by the x87 unit
      {"float x, y; loop(x * 2) { y = 1; } loop(3) { y = 2; }",
       "float x, y, _F_2=2, _f_tmp, _F_32768=32768;\n"
       "float _F_1=1;\n"
       "\n"
       "// '*' Operator\n"
       "movaps xmm0,x;\n"
       "mulps xmm0,_F_2;\n"
       "\n"
       "// Loop (using term) {\n"
       "push eax;\n"
       "minps xmm0,_F_32768;\n"
       "movaps _f_tmp,xmm0;\n"
       "fld _f_tmp[0]; fistp _f_tmp[0];\n"
       "mov eax,_f_tmp[0];\n"
       "loop24:\n"
       "push eax;\n"
       "\n"
       "// Assignment to 'y'\n"
       "movaps xmm0,_F_1;\n"
       "movaps y,xmm0;\n"
       "pop eax;\n"
       "dec eax;\n"
       "jg loop24; \n"
       "pop eax;\n"
       "// } Loop\n"
       "\n"
       "// Loop (3) {\n"
       "push eax;\n"
       "mov eax,3;\n"
       "loop43:\n"
       "push eax;\n"
       "\n"
       "// Assignment to 'y'\n"
       "movaps xmm0,_F_2;\n"
       "movaps y,xmm0;\n"
       "pop eax;\n"
       "dec eax;\n"
       "jg loop43; \n"
       "pop eax;\n"
       "// } Loop\n"},
      // array elements: constant indexes read whole registers (the index counts lanes), a
      // computed index goes lane by lane for the channels the statement stores
      {"float a[4], y; double d[4], z; y = a[3]; z = d[3]; y = a[1]{0,1}; z = d[1](1);",
       "float a[4], y;\n"
       "double d[4], z;\n"
       "float _m_1100={0xffffffff,0xffffffff,0,0};\n"
       "\n"
       "// Array index range check->optimized out\n"
       "\n"
       "// Read from 'a'\n"
       "movaps xmm0,a[12];\n"
       "\n"
       "// Assignment to 'y'\n"
       "movaps y,xmm0;\n"
       "\n"
       "// Array index range check->optimized out\n"
       "\n"
       "// Read from 'd'\n"
       "movaps xmm0,d[12];\n"
       "movaps xmm1,d[14];\n"
       "\n"
       "// Assignment to 'z'\n"
       "movaps z,xmm0;\n"
       "movaps z[2],xmm1;\n"
       "\n"
       "// Array index range check->optimized out\n"
       "\n"
       "// Read from 'a' and deal with channel selection/broadcast of float/int\n"
       "movaps xmm0,a[4];\n"
       "andps xmm0,_m_1100; \n"
       "\n"
       "// Assignment to 'y'\n"
       "movaps y,xmm0;\n"
       "\n"
       "// Array index range check->optimized out\n"
       "\n"
       "// Read from 'd' and deal with channel selection/broadcast of double \n"
       "movlpd xmm0,d[5];\n"
       "movhpd xmm0,d[5];\n"
       "movlpd xmm1,d[5];\n"
       "movhpd xmm1,d[5];\n"
       "\n"
       "// Assignment to 'z'\n"
       "movaps z,xmm0;\n"
       "movaps z[2],xmm1;\n"},
      {"double d[8]; float i; double y; y{0} = d[i];",
       "double d[8];\n"
       "float i;\n"
       "double y;\n"
       "float _F_0=0, _F_7=7;\n"
       "int _i_tmp;\n"
       "double __d_st1;\n"
       "\n"
       "// Array index range check\n"
       "movaps xmm0,i;\n"
       "maxps xmm0,_F_0;\n"
       "minps xmm0,_F_7;\n"
       "cvttps2dq xmm0,xmm0;\n"
       "\n"
       "// Move array index to var\n"
       "pslld xmm0,5;\n"
       "movaps _i_tmp,xmm0;\n"
       "\n"
       "// Read from Array 'd'\n"
       "push eax;\n"
       "mov eax,_i_tmp[0]; dfld d[eax]; dfstp __d_st1[0];\n"
       "pop eax;\n"
       "\n"
       "// Broadcast/Selective assignment to double 'y'\n"
       "dfld __d_st1[0]; dfstp y[0];\n"},
      {"int k[2]; float i; int y; y = k[i]{0,2,3};",
       "int k[2];\n"
       "float i;\n"
       "int y;\n"
       "float _F_0=0, _F_1=1;\n"
       "int _i_tmp, __i_st1;\n"
       "\n"
       "// Array index range check\n"
       "movaps xmm0,i;\n"
       "maxps xmm0,_F_0;\n"
       "minps xmm0,_F_1;\n"
       "cvttps2dq xmm0,xmm0;\n"
       "\n"
       "// Move array index to var\n"
       "pslld xmm0,4;\n"
       "movaps _i_tmp,xmm0;\n"
       "\n"
       "// Read from Array 'k'\n"
       "push eax;\n"
       "mov eax,_i_tmp[0]; mov eax,k[eax]; mov __i_st1[0],eax;\n"
       "mov __i_st1[1],0;\n"
       "mov eax,_i_tmp[2]; mov eax,k[eax+2]; mov __i_st1[2],eax;\n"
       "mov eax,_i_tmp[3]; mov eax,k[eax+3]; mov __i_st1[3],eax;\n"
       "pop eax;\n"
       "\n"
       "// Assignment to 'y'\n"
       "movaps xmm0,__i_st1;\n"
       "movaps y,xmm0;\n"},
      {"float a[4]; float i, v; a[i] = v; a[2] = v;",
       "float a[4], i, v, _F_0=0, _F_3=3;\n"
       "int _i_idx;\n"
       "\n"
       "// Array index range check\n"
       "movaps xmm0,i;\n"
       "maxps xmm0,_F_0;\n"
       "minps xmm0,_F_3;\n"
       "cvttps2dq xmm0,xmm0;\n"
       "\n"
       "// Move array index to var\n"
       "pslld xmm0,4;\n"
       "movaps _i_idx,xmm0;\n"
       "push eax;\n"
       "\n"
       "// Assign to Array 'a'\n"
       "push ecx;\n"
       "mov eax,_i_idx[0]; mov ecx,v[0]; mov a[eax],ecx;\n"
       "mov eax,_i_idx[1]; mov ecx,v[1]; mov a[eax+1],ecx;\n"
       "mov eax,_i_idx[2]; mov ecx,v[2]; mov a[eax+2],ecx;\n"
       "mov eax,_i_idx[3]; mov ecx,v[3]; mov a[eax+3],ecx;\n"
       "pop ecx;\n"
       "pop eax;\n"
       "\n"
       "// Array index range check->optimized out\n"
       "\n"
       "// Assignment to 'a[2]'\n"
       "movaps xmm0,v;\n"
       "movaps a[8],xmm0;\n"},
      {"double d[4]; float i, v; d[i] = v;",
       "double d[4];\n"
       "float i, v, _F_0=0, _F_3=3;\n"
       "int _i_idx;\n"
       "double _d_tmp;\n"
       "\n"
       "// Array index range check\n"
       "movaps xmm0,i;\n"
       "maxps xmm0,_F_0;\n"
       "minps xmm0,_F_3;\n"
       "cvttps2dq xmm0,xmm0;\n"
       "\n"
       "// Move array index to var\n"
       "pslld xmm0,5;\n"
       "movaps _i_idx,xmm0;\n"
       "push eax;\n"
       "\n"
       "// -> Cast operand to double \n"
       "cvtps2pd xmm1,v;\n"
       "cvtps2pd xmm2,v[2];\n"
       "\n"
       "// Assign to Array 'd'\n"
       "movaps _d_tmp,xmm1;\n"
       "movaps _d_tmp[2],xmm2;\n"
       "mov eax,_i_idx[0]; dfld _d_tmp[0]; dfstp d[eax];\n"
       "mov eax,_i_idx[1]; dfld _d_tmp[1]; dfstp d[eax+1];\n"
       "mov eax,_i_idx[2]; dfld _d_tmp[2]; dfstp d[eax+2];\n"
       "mov eax,_i_idx[3]; dfld _d_tmp[3]; dfstp d[eax+3];\n"
       "pop eax;\n"},
      {"float a[4]; float i, v; a[i]{0,1} = v; a[i](3) = v; a[i] += v;",
       "float a[4], i, v, _F_0=0, _F_3=3;\n"
       "int _i_idx;\n"
       "float _f_a, _f_tmp;\n"
       "\n"
       "// Array index range check\n"
       "movaps xmm0,i;\n"
       "maxps xmm0,_F_0;\n"
       "minps xmm0,_F_3;\n"
       "cvttps2dq xmm0,xmm0;\n"
       "\n"
       "// Move array index to var\n"
       "pslld xmm0,4;\n"
       "movaps _i_idx,xmm0;\n"
       "push eax;\n"
       "\n"
       "// Assign to Array 'a'\n"
       "push ecx;\n"
       "mov eax,_i_idx[0]; mov ecx,v[0]; mov a[eax],ecx;\n"
       "mov eax,_i_idx[1]; mov ecx,v[1]; mov a[eax+1],ecx;\n"
       "pop ecx;\n"
       "pop eax;\n"
       "\n"
       "// Array index range check\n"
       "movaps xmm0,i;\n"
       "maxps xmm0,_F_0;\n"
       "minps xmm0,_F_3;\n"
       "cvttps2dq xmm0,xmm0;\n"
       "\n"
       "// Move array index to var\n"
       "pslld xmm0,4;\n"
       "movaps _i_idx,xmm0;\n"
       "push eax;\n"
       "\n"
       "// Assign to Array 'a'\n"
       "push ecx;\n"
       "mov eax,_i_idx[0]; mov ecx,v[3]; mov a[eax],ecx;\n"
       "mov eax,_i_idx[1]; mov ecx,v[3]; mov a[eax+1],ecx;\n"
       "mov eax,_i_idx[2]; mov ecx,v[3]; mov a[eax+2],ecx;\n"
       "mov eax,_i_idx[3]; mov ecx,v[3]; mov a[eax+3],ecx;\n"
       "pop ecx;\n"
       "pop eax;\n"
       "\n"
       "// Array index range check\n"
       "movaps xmm0,i;\n"
       "maxps xmm0,_F_0;\n"
       "minps xmm0,_F_3;\n"
       "cvttps2dq xmm0,xmm0;\n"
       "\n"
       "// Move array index to var\n"
       "pslld xmm0,4;\n"
       "movaps _i_idx,xmm0;\n"
       "push eax;\n"
       "mov eax,_i_idx[0]; mov eax,a[eax]; mov _f_a[0],eax;\n"
       "mov eax,_i_idx[1]; mov eax,a[eax+1]; mov _f_a[1],eax;\n"
       "mov eax,_i_idx[2]; mov eax,a[eax+2]; mov _f_a[2],eax;\n"
       "mov eax,_i_idx[3]; mov eax,a[eax+3]; mov _f_a[3],eax;\n"
       "\n"
       "// '+' Operator\n"
       "movaps xmm1,_f_a;\n"
       "addps xmm1,v;\n"
       "\n"
       "// Assign to Array 'a'\n"
       "movaps _f_tmp,xmm1;\n"
       "push ecx;\n"
       "mov eax,_i_idx[0]; mov ecx,_f_tmp[0]; mov a[eax],ecx;\n"
       "mov eax,_i_idx[1]; mov ecx,_f_tmp[1]; mov a[eax+1],ecx;\n"
       "mov eax,_i_idx[2]; mov ecx,_f_tmp[2]; mov a[eax+2],ecx;\n"
       "mov eax,_i_idx[3]; mov ecx,_f_tmp[3]; mov a[eax+3],ecx;\n"
       "pop ecx;\n"
       "pop eax;\n"},
  };
  for (const Golden& g : cases) {
    // The comparison covers every character, including tabs, blank lines and the space that ends
    // lines such as "jg loop53; ". A change in spacing alone therefore fails here, even though the
    // instructions stay the same.
    EXPECT_EQ(Translate(g.dsp), g.assembler) << g.dsp;
    // The golden text shows only that the output is unchanged; this feeds a translation of the
    // same source to the assembler and expects no error message, which catches an expected text
    // that was copied down with bad syntax.
    EXPECT_EQ(AssemblerError(TranslateDspCode(CString(g.dsp)).str()), "") << g.dsp;
  }
}

// The sine table read that sin1 and cos1 (the cosine a quarter turn on) write after their
// argument, in register `reg`, for `lanes` of it: the index, then each lane's read for both
// targets. The two functions space their lines apart differently.
std::string SineTableRead(const std::string& reg, bool cosine, std::initializer_list<int> lanes) {
  // The table holds one turn in 65536 entries, so an argument of 0.25 becomes index 16384, and the
  // cosine reaches its quarter turn by adding 16384. Masking with 65535 wraps whole turns and also
  // handles negatives: -0.25 gives -16384, which masks to 49152. The indexes go to memory because
  // the lanes are looked up one at a time through ecx, which is saved since hop blocks test it.
  std::string text = "mulps " + reg + ",_F_65536;\n" + (cosine ? "addps " + reg + ",_F_16384;\n" : "") + "cvttps2dq " +
                     reg + "," + reg + ";\npand " + reg + ",_I_65535;\nmovaps _f_tmp," + reg + ";\npush ecx;\n\nx86_64;\n\tpush eax;\n";
  // The 64-bit block loads the table's address into rax first and adds the index to it, hence the
  // extra push and pop of eax that the 32-bit block does without.
  for (int lane : lanes) {
    // The same lane of _f_tmp first holds the integer index and then receives the float read from
    // the table. Lanes left out of the list keep their index bits, so the caller must not use them
    // as results.
    const std::string l = "_f_tmp[" + std::to_string(lane) + "]";
    // Cosine lines separate their instructions with tabs, sine lines with spaces and a trailing
    // one. The 64-bit sine line also has no space before its fstp, unlike the 32-bit one below;
    // the texts are compared exactly, so these differences have to stay.
    text += cosine ? "\tmov ecx," + l + ";\tmov rax,sine;\tfld [ecx*4+rax];\tfstp " + l + ";\n"
                   : "\tmov ecx," + l + "; mov rax,sine; fld [ecx*4+rax];fstp " + l + "; \n";
  }
  // Switching to x86_32 makes the assembler skip what follows on a 64-bit target, just as the
  // block above is skipped on a 32-bit one, so exactly one of the two sets of reads produces code.
  text += "\tpop eax;\n\nx86_32;\n";
  for (int lane : lanes) {
    const std::string l = "_f_tmp[" + std::to_string(lane) + "]";
    // Here the table is addressed by a displacement patched into the instruction, a form that only
    // the 32-bit syntax accepts, so no address register is needed.
    text += cosine ? "\tmov ecx," + l + ";\tfld [ecx*4+sine];\tfstp " + l + ";\n"
                   : "\tmov ecx," + l + "; fld [ecx*4+sine]; fstp " + l + "; \n";
  }
  // The x86 statement ends the target-specific part. Without it the pop of ecx and the reload of
  // the register would belong to the 32-bit block and be missing from 64-bit code, leaving the
  // stack unbalanced.
  return text + "\nx86;\npop ecx;\nmovaps " + reg + ",_f_tmp;\n";
}

// Covers the table functions for an argument already in a register, for a single selected lane,
// and for the tangent, which runs both reads and divides. The lane list passed to SineTableRead
// has to match the lanes that the assignment uses.
TEST(DspGenerators, SineTableFunctions) {
  struct Case {
    const char* dsp;
    // Owns its string because the expected texts are joined at run time; a plain pointer into such
    // a temporary would dangle once the array is built.
    std::string assembler;
  };
  // For y(1) only lane 1 is looked up, and the shuffle by 85 (binary 01 01 01 01) copies it into
  // all four lanes. The tangent copies its argument to xmm1 before the sine read overwrites xmm0,
  // and the two reads can share _f_tmp because each loads its result back into its register before
  // the next begins. There _F_16384 is declared after _f_tmp, since only the second read, the
  // cosine, needs it.
  const Case cases[] = {
      {"float x, y; y = cos1(x + x);",
       "float x, y, _F_65536=65536, _F_16384=16384;\nint _I_65535=65535;\nfloat _f_tmp;\n\n"
       "// '+' Operator\nmovaps xmm0,x;\naddps xmm0,x;\n\n"
       "// 'Cos' Function\n" +
           SineTableRead("xmm0", true, {0, 1, 2, 3}) + "\n// Assignment to 'y'\nmovaps y,xmm0;\n"},
      {"float x, y; y(1) = sin1(x);",
       "float x, y, _F_65536=65536;\nint _I_65535=65535;\nfloat _f_tmp;\n\n"
       "// 'Sin' Function\nmovaps xmm0,x;\n" +
           SineTableRead("xmm0", false, {1}) +
           "\n// Broadcast assignment to float/int 'y'\nshufps xmm0,xmm0,85; \nmovaps y,xmm0;\n"},
      {"float x, y; y = tan1(x + x);",
       "float x, y, _F_65536=65536;\nint _I_65535=65535;\nfloat _f_tmp, _F_16384=16384;\n\n"
       "// '+' Operator\nmovaps xmm0,x;\naddps xmm0,x;\n\n"
       "// 'Tan' Function {\nmovaps xmm1,xmm0;\n\n// 'Sin' Function\n" +
           SineTableRead("xmm0", false, {0, 1, 2, 3}) + "\n// 'Cos' Function\n" + SineTableRead("xmm1", true, {0, 1, 2, 3}) +
           "\n// '/' Operator\ndivps xmm0,xmm1;\n// } 'Tan' Function\n\n// Assignment to 'y'\nmovaps y,xmm0;\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Translate(c.dsp), c.assembler) << c.dsp;
    // Assembling matters more here than for most texts, because the reads contain architecture
    // blocks whose statements differ between the targets.
    EXPECT_EQ(AssemblerError(TranslateDspCode(CString(c.dsp)).str()), "") << c.dsp;
  }
}

// A loop's count expression computes with the loop's own selection (all four lanes), not with
// the channels of the statement before it.
TEST(DspGenerators, LoopCountIgnoresThePreviousTarget) {
  // The three statements leave different targets behind: a selection of lane 1, a broadcast of
  // lane 2, and a plain assignment to all lanes. None of them writes a channel block itself, so
  // every block counted below comes from the loop's count.
  for (const char* before : {"y{1} = x;", "y(2) = x;", "y = x;"}) {
    // exp() suits this check because it is computed on the x87 stack lane by lane, with one "SSE
    // Channel" comment for each lane it handles. The number of those comments therefore shows
    // which selection was in force.
    const std::string out = Translate(std::string("float x, y; ") + before + " loop(exp(x)) { y = 1; }");
    size_t blocks = 0;
    // Each search restarts one character past the previous match, so the loop moves on and ends
    // when find returns npos.
    for (size_t at = out.find("SSE Channel"); at != std::string::npos; at = out.find("SSE Channel", at + 1)) ++blocks;
    // A selection left over from y{1} would give one block instead of four.
    EXPECT_EQ(blocks, 4u) << before;
    // The loop takes its count from lane 0, so that lane's result must be stored whatever lane the
    // statement before it selected.
    EXPECT_NE(out.find("\tfstp _f_tmp3[0];"), std::string::npos) << before;
  }
}

// The folds of constant operands, computed by python from the bit patterns and 32-bit integer
// rules: one hexadecimal double pattern per row.
TEST(DspGenerators, FoldTableMatchesPython) {
  // Tells which fold method of the translator a row calls, and with it how the row's code is read
  // and how many operands are pushed: kSingle and kUnary take one, the others two.
  enum Kind { kBinary, kSingle, kTwo, kUnary, kCompare };
  // As an operand it checks the unordered cases: comparison 4 must hold against 1 and comparison 5
  // must not, function 11 must give all ones, and function 19 must pass it on.
  const double nan = std::nan("");
  const struct {
    Kind kind;
    // An operator character for kBinary and kUnary, a function or comparison number for the other
    // kinds. The same character can mean different things: '~' is an exclusive or in a binary row
    // and a complement in a unary one.
    int code;
    // The operands in source order; b is ignored in rows that take a single operand.
    double a, b;
    // An expression for the expected result, evaluated by python with the helpers defined in the
    // script below, so the expected value does not come from the C++ code under test.
    const char* python;
  } rows[] = {
      {kBinary, '>', 8, 1, "s32(i32(8) >> 1)"},
      {kBinary, '}', -8, 1, "i32(-8) >> 1"},
      {kBinary, '>', -8, 1, "s32((i32(-8) & 0xffffffff) >> 1)"},
      {kBinary, '<', 3, 33, "s32(i32(3) << (33 & 31))"},
      {kBinary, '<', 3, 31, "s32(i32(3) << 31)"},
      {kBinary, '}', 1e10, 1, "i32(1e10) >> 1"},
      {kBinary, '&', 6, 3, "d(b(6.0) & b(3.0))"},
      {kBinary, '|', 6, 3, "d(b(6.0) | b(3.0))"},
      {kBinary, '~', 6, 3, "d(b(6.0) ^ b(3.0))"},
      {kBinary, '%', -7, 3, "math.fmod(-7.0, 3.0)"},
      {kBinary, '^', 2, 10, "math.pow(2.0, 10.0)"},
      {kBinary, '/', 1, 0, "math.inf"},
      {kBinary, '/', 1, 3, "1.0 / 3.0"},
      {kSingle, 1, 0.25, 0, "math.sin(0.25 * 6.283185307179586)"},
      {kSingle, 2, 0.5, 0, "math.cos(0.5 * 6.283185307179586)"},
      {kSingle, 0, -2.5, 0, "2.5"},
      {kSingle, 7, -0.5, 0, "-1.0"},
      {kSingle, 8, -0.5, 0, "0.0"},
      {kSingle, 8, 2.25, 0, "3.0"},
      {kSingle, 7, 1e300, 0, "1e300"},
      {kSingle, 12, 1000, 0, "math.log10(1000.0)"},
      {kSingle, 13, 8, 0, "math.log2(8.0)"},
      {kSingle, 14, 10, 0, "math.log(10.0)"},
      {kSingle, 15, 2.5, 0, "3.0"},
      {kSingle, 15, -2.5, 0, "-3.0"},
      {kSingle, 11, nan, 0, "d(ONES)"},
      {kSingle, 11, 0, 0, "0.0"},
      {kSingle, 16, -3, 0, "d(b(-3.0) & (1 << 63))"},
      {kSingle, 17, 2, 0, "math.sqrt(2.0)"},
      {kSingle, 4, 1, 0, "math.exp(1.0)"},
      {kTwo, 18, 2, 3, "3.0"},
      {kTwo, 18, 3, 5, "5.0"},
      {kTwo, 19, 2, 3, "2.0"},
      {kTwo, 19, nan, 1, "NAN"},
      {kUnary, '~', 5, 0, "d(b(5.0) ^ ONES)"},
      {kUnary, '-', 0, 0, "d(b(0.0) ^ (1 << 63))"},
      {kCompare, 0, 2, 2, "d(ONES)"},
      {kCompare, 4, nan, 1, "d(ONES)"},
      {kCompare, 5, nan, 1, "0.0"},
      {kCompare, 1, 1, 2, "d(ONES)"},
      {kCompare, 6, 1, 2, "0.0"},
  };
  // b and d convert between a double and its 64-bit pattern. i32 truncates toward zero and gives
  // -2**31 for anything out of range, as the x86 conversion does, so 1e10 shifted right by 1
  // becomes -1073741824. s32 keeps the low 32 bits as a signed value: 3 shifted left by 33 uses a
  // count of 1 and gives 6, while -8 shifted right logically by 1 gives 2147483644, where the
  // arithmetic shift '}' gives -4.
  std::string script =
      "import math, struct\n"
      "ONES = (1 << 64) - 1\n"
      "NAN = struct.unpack('<d', struct.pack('<Q', 0x7ff8000000000000))[0]\n"
      "def b(x): return struct.unpack('<Q', struct.pack('<d', x))[0]\n"
      "def d(u): return struct.unpack('<d', struct.pack('<Q', u & ONES))[0]\n"
      "def i32(x): return int(x) if -2**31 <= x < 2**31 else -2**31\n"
      "def s32(u): u &= 0xffffffff; return u - 2**32 if u >= 2**31 else u\n";
  // Every row prints exactly 16 hexadecimal digits and a newline, a fixed width that the reading
  // loop relies on. The float() call lets integer results, such as those of the shifts, pass
  // through the same conversion as the others.
  for (const auto& r : rows) script += "print('%016x' % b(float(" + std::string(r.python) + ")))\n";
  const std::string path = testing::TempDir() + "/wb_fold_table.py";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(script.c_str(), f);
  // Closing flushes the buffered text; python must not start before the whole script is on disk.
  std::fclose(f);
  const wb::test::ShellResult python = wb::test::RunShell("/usr/bin/python3 " + path);
  // Stops the test if the script failed, since the output would then not hold one pattern per row;
  // the output is shown because it may carry the python error.
  ASSERT_EQ(python.status, 0) << python.out;

  // A character offset into python's output, not a line number: row 2 begins at 2 * 17 = 34.
  size_t line = 0;
  // Walks the rows in the order in which the script printed them; the patterns carry no key, so
  // position alone pairs a result with its row.
  for (const auto& r : rows) {
    // A new translator for each row keeps the operand stack and the code body free of earlier
    // results, which the size and text checks below depend on.
    CDspTranslator t;
    // The left operand goes on first, so that non-commutative rows such as -7 % 3 or 1 / 0 see
    // their operands in source order.
    if (r.kind != kSingle && r.kind != kUnary) t.PushOperand(StackItem::Const(DSP_DOUBLE, r.a));
    // Pushes the last or only operand: a for one-operand rows, b for the rest.
    t.PushOperand(StackItem::Const(DSP_DOUBLE, r.kind == kSingle || r.kind == kUnary ? r.a : r.b));
    bool folded = false;
    // The character codes are stored as int in the table and narrowed back here; the numeric codes
    // are passed on as they are.
    switch (r.kind) {
      case kBinary: folded = t.FoldBinaryOperation(static_cast<char>(r.code)); break;
      case kSingle: folded = t.FoldSingleOperandFunction(r.code); break;
      case kTwo: folded = t.FoldTwoOperandFunction(r.code); break;
      case kUnary: folded = t.FoldUnaryOperation(static_cast<char>(r.code)); break;
      case kCompare: folded = t.FoldComparison(r.code); break;
    }
    // Being folded is part of what is tested: a false return would mean that the operands were
    // left on the stack, and the checks below would then look at an operand instead of a result.
    ASSERT_TRUE(folded) << r.python;
    // A fold replaces its operands with a single constant, whether it took one or two.
    ASSERT_EQ(t.Stack().size(), 1u);
    const std::string want = python.out.substr(line, 16);
    // Skips the 16 digits and their newline.
    line += 17;
    // Results are compared as bit patterns because comparing doubles would miss what matters here:
    // a true comparison is the all-ones pattern, a NaN that is unequal even to itself, and
    // negating 0 must give -0.0, which compares equal to 0.0.
    const std::string got = FormatString("%016llx", static_cast<unsigned long long>(std::bit_cast<uint64_t>(t.Operand(0).constant))).str();
    EXPECT_EQ(got, want) << r.python;
    // The result stays a double constant even for shifts and comparisons, whose values come from
    // integer or bit rules.
    EXPECT_EQ(t.Operand(0).valueType, DSP_DOUBLE);
    // A fold writes no instruction, only this note, which in the golden texts follows the
    // operator's or function's comment on the same line.
    EXPECT_EQ(t.CodeBody(), " -> optimized out");
  }

  // Nothing folds unless every operand is a constant; unknown codes are internal errors.
  CDspTranslator t;
  // The constant lies below and the variable x on top, so the two-operand folds meet one operand
  // of each sort.
  t.PushOperand(StackItem::Const(DSP_DOUBLE, 1));
  t.PushOperand(StackItem::Var(DSP_FLOAT, "x"));
  EXPECT_FALSE(t.FoldBinaryOperation('+'));
  EXPECT_FALSE(t.FoldComparison(0));
  // Folds with one operand look at the top of the stack, so x stops them although there is a
  // constant beneath it.
  EXPECT_FALSE(t.FoldSingleOperandFunction(0));
  EXPECT_FALSE(t.FoldUnaryOperation('-'));
  // A refused fold must leave the stack as it was, because the operands are still needed to write
  // the actual instructions.
  EXPECT_EQ(t.Stack().size(), 2u);
  t.EraseOperand(0);
  // With x replaced by the constant 2 both operands are constants, so the calls below get past
  // that condition and fail on their code instead.
  t.PushOperand(StackItem::Const(DSP_DOUBLE, 2));
  const struct {
    // Deferred so that each call runs inside the try block below. All of them share t, so a call
    // that throws has to leave both constants in place for the next one.
    std::function<void()> call;
    // The exact message expected. The codes sit next to valid ones: 18 is a two-operand function
    // and 17 a one-operand function, so each is refused by the other method, and '+' is valid only
    // between two operands.
    const char* text;
  } errors[] = {
      {[&] { t.FoldComparison(3); }, "Unsupported Comparison Type"},
      {[&] { t.FoldBinaryOperation('?'); }, "Unsupported Simple Operation type"},
      {[&] { t.FoldSingleOperandFunction(18); }, "Unsupported Single Operand function type"},
      {[&] { t.FoldSingleOperandFunction(21); }, "Unsupported Single Operand function type"},
      {[&] { t.FoldTwoOperandFunction(17); }, "Unsupported Two Operand function type"},
      {[&] { t.FoldUnaryOperation('+'); }, "Unsupported Unary Operation type"},
  };
  for (const auto& e : errors) {
    try {
      e.call();
      // Reached only when the call returns normally, which would mean that an unknown code was
      // accepted silently.
      ADD_FAILURE() << e.text;
    } catch (const wb::DspTranslationError& error) {
      // Compares the characters of the message, not the pointers. An exception of another type is
      // not caught here and fails the test.
      EXPECT_STREQ(error.what(), e.text);
    }
  }
}

// Which operator text reaches which emitter: each binary operator writes its own comment, "~"
// between two operands is an exclusive or and before one a complement, "^" and pow() write the
// same text, and the three shifts are told apart.
TEST(DspGenerators, OperatorBindings) {
  // Every comment text differs from the others, so an operator wired to the wrong emitter shows up
  // by its comment alone, without comparing instructions.
  const struct {
    const char* op;
    const char* comment;
  } binary[] = {
      {"+", "// '+' Operator"}, {"-", "// '-' Operator"},   {"*", "// '*' Operator"},   {"/", "// '/' Operator"},
      {"%", "// '%' Operator"}, {"&", "// '&' Operator"},   {"|", "// '|' Operator"},   {"~", "// '~' Operator"},
      {"^", "// '^' Operator"}, {"<<", "// '<<' Operator"}, {">>", "// '>>' Operator"}, {">>>", "// '>>>' Operator"},
  };
  for (const auto& b : binary) {
    // The operands are variables, so nothing can be folded and the emitter has to write its code.
    const std::string out = Translate(std::string("int a, b, c; c = a ") + b.op + " b;");
    // The newlines on both sides demand the comment as a whole line; a folded operator, whose line
    // goes on with " -> optimized out", would not match.
    EXPECT_NE(out.find(std::string("\n") + b.comment + "\n"), std::string::npos) << b.op << "\n" << out;
  }
  // The second operand is b itself, which tells the exclusive or from the complement, where the
  // other operand is a constant with all bits set.
  EXPECT_NE(Translate("int a, b, c; c = a ~ b;").find("pxor xmm0,b;"), std::string::npos);
  EXPECT_NE(Translate("int a, c; c = ~a;").find("// '~' Unary Operator"), std::string::npos);
  // The whole texts are compared, comments and declarations included, so both spellings must go
  // through the same emitter.
  EXPECT_EQ(Translate("float a, b, c; c = a ^ b;"), Translate("float a, b, c; c = pow(a, b);"));
  EXPECT_NE(Translate("int a, b, c; c = a >> b;"), Translate("int a, b, c; c = a >>> b;"));

  // Comparisons of 1 and 2 fold; a false one leaves the constant 0.
  const struct {
    const char* op;
    // Whether the comparison is true for 1 and 2, the operands used in every row.
    bool holds;
  } comparisons[] = {{"==", false}, {"<", true}, {"<=", true}, {"!=", true}, {">=", false}, {">", false}};
  for (const auto& c : comparisons) {
    // Both sides are constants, so the comparison is decided during translation and only the
    // assignment of its result remains.
    const std::string out = Translate(std::string("float c; c = 1 ") + c.op + " 2;");
    EXPECT_NE(out.find(" -> optimized out"), std::string::npos) << c.op;
    // A false result needs the constant 0, declared as "_F_0=0", while a true one is all ones and
    // must not declare it. The search includes "=0" because "_F_0" alone is also the start of
    // _F_0XFFFFFFFF, the name used for the all-ones constant. For 1 < 2 the text is absent, so the
    // left side is true and equals holds.
    EXPECT_EQ(out.find("_F_0=0") == std::string::npos, c.holds) << c.op << "\n" << out;
  }
}

}  // namespace
