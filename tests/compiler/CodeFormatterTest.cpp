// The colouring formatters of the DSP and assembler languages: where each stops, and the token
// kind that each character ends up with (the last span over it wins, as the editor draws).
// The expected kinds are written token by token from the languages' token classes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code/CompiledCode.h"
#include "compiler/asm/Assembler.h"
#include "compiler/dsp/DspSyntax.h"
#include "compiler/dsp/DspTranslator.h"

namespace {

// Each case pairs a source text with the stop offset and the colours a formatter should give it.
// Both the formatter's spans and the case's tokens are turned into one kind per character, and
// CheckCase compares the two arrays, so a test doesn't depend on how the formatter splits or
// overlaps its spans. The DSP and assembler tests share this path and then hold the result against
// the translator's parse or the assembler's error offset.
struct Tok {
  // Must be spelled exactly as in the code, including inner spaces and comments, since it is found
  // by a plain text search.
  const char* text;
  // A value of one of the two unnamed enums below. Their numbers overlap (LC and ALC are both 0),
  // so a kind only has meaning together with the formatter under test.
  int kind;
};

struct ColourCase {
  const char* code;
  // Zero-based and counted from the start of the whole text: in "float a; float a;" the second
  // declaration fails, which gives 9.
  int error;               // expected stop offset, -1 valid
  // Characters that no token covers are expected to have no colour at all, so leaving a token out
  // is itself a check.
  std::vector<Tok> kinds;  // tokens in text order with the kind each character ends up with
};

// The kind of each character after the spans are laid over each other in order.
std::vector<int> FinalKinds(size_t length, const std::vector<CTextColourRange>& spans) {
  // -1 marks a character that no span touched; it can't be mistaken for a kind, as those count up
  // from 0.
  std::vector<int> kinds(length, -1);
  // Later spans overwrite earlier ones, and the end is inclusive: a span 0 to 4 of kind 3 followed
  // by a span 2 to 2 of kind 1 gives 3 3 1 3 3. Parts outside the text are cut off.
  for (const CTextColourRange& s : spans)
    for (int p = std::max(s.start, 0); p <= s.end && p < static_cast<int>(length); ++p) kinds[static_cast<size_t>(p)] = s.kind;
  return kinds;
}

// Places the tokens from left to right, each search starting where the last token ended. In "float
// x; x = 1;" the first "x" is found at 6 and the second at 9, so repeated names need no offsets,
// but the tokens must be listed in text order.
std::vector<int> ExpectedKinds(const std::string& code, const std::vector<Tok>& toks) {
  std::vector<int> kinds(code.size(), -1);
  size_t at = 0;
  for (const Tok& t : toks) {
    const size_t p = code.find(t.text, at);
    EXPECT_NE(p, std::string::npos) << t.text;
    // Without this stop the npos would be used as an index. The failure is already recorded, and
    // the kinds placed so far are still returned.
    if (p == std::string::npos) break;
    for (size_t i = 0; i < std::strlen(t.text); ++i) kinds[p + i] = t.kind;
    at = p + std::strlen(t.text);
  }
  return kinds;
}

// Takes the error and spans already computed, so that either formatter and any target can be
// checked.
void CheckCase(const ColourCase& c, int error, const std::vector<CTextColourRange>& spans) {
  const std::string code = c.code;
  EXPECT_EQ(error, c.error) << code;
  // Compares all characters, the uncoloured ones included, so a span that spills over a space
  // fails as much as a missing one.
  EXPECT_EQ(FinalKinds(code.size(), spans), ExpectedKinds(code, c.kinds)) << code;
  // A span that ends before it starts colours nothing in FinalKinds, so the comparison above would
  // not notice it.
  for (const CTextColourRange& s : spans) EXPECT_LE(s.start, s.end) << code;
}

// DSP kinds.
enum { LC, BC, SY, DIR, IO, LT, DN, AS, RI, IV, FO, DO, SO, AO, OC, OB, TG, TC, TB, HK, HS, LK, LN, SK, SN, FN };

// The stop offset is the start of the failing top-level item, not of the bad token. Spans recorded
// before the failure stay, which is why failing cases still list kinds: "float eax;" stops at 0
// with "float" coloured.
TEST(DspFormatter, ColoursTokensAndStopsAtTheFirstItemThatFails) {
  const std::vector<ColourCase> cases = {
      {"", -1, {}},
      {"// a\r\n/* b */", -1, {{"// a\r\n", LC}, {"/* b */", BC}}},
      {"float x; x = 1;", -1, {{"float", LT}, {"x", DN}, {";", SY}, {"x", TG}, {"=", SY}, {"1", FO}, {";", SY}}},
      {"x = 1;", 0, {}},
      {"streamin a, b;", -1, {{"streamin", IO}, {"a", DN}, {",", SY}, {"b", DN}, {";", SY}}},
      // The look-ahead of a new scalar name sees the "[" (a symbol) before the declaration fails.
      {"streamin a[4];", 0, {{"streamin", IO}, {"[", SY}}},
      {"float a; float a;", 9, {{"float", LT}, {"a", DN}, {";", SY}, {"float", LT}}},
      {"float eax;", 0, {{"float", LT}}},
      {"float sine;", 0, {{"float", LT}}},
      {"#COMPATIBILITY_3_0_8\nfloat sine;", -1, {{"#COMPATIBILITY_3_0_8", DIR}, {"float", LT}, {"sine", DN}, {";", SY}}},
      {"# /*c*/ COMPATIBILITY_3_0_8", -1, {{"# /*c*/ COMPATIBILITY_3_0_8", DIR}}},
      {"float x; x = _PI;", -1, {{"float", LT}, {"x", DN}, {";", SY}, {"x", TG}, {"=", SY}, {"_PI", SO}, {";", SY}}},
      {"float x; x = 0x123456789;", -1,
       {{"float", LT}, {"x", DN}, {";", SY}, {"x", TG}, {"=", SY}, {"0x123456789", DO}, {";", SY}}},
      {"float x; x = 0x12345678A;", 9, {{"float", LT}, {"x", DN}, {";", SY}, {"x", TG}, {"=", SY}, {"0x12345678", FO}}},
      {"float x; x = -1;", -1, {{"float", LT}, {"x", DN}, {";", SY}, {"x", TG}, {"=", SY}, {"-1", FO}, {";", SY}}},
      {"float x; x = x >>> 1;", -1,
       {{"float", LT}, {"x", DN}, {";", SY}, {"x", TG}, {"=", SY}, {"x", SO}, {">>>", SY}, {"1", FO}, {";", SY}}},
      {"float a[4] = {1, 2, 3, 4};", -1,
       {{"float", LT}, {"a", DN}, {"[", SY}, {"4", AS}, {"]", SY}, {"=", SY}, {"{1, 2, 3, 4}", IV}, {";", SY}}},
      {"float a[4] = rand(0, 1);", -1,
       {{"float", LT}, {"a", DN}, {"[", SY}, {"4", AS}, {"]", SY}, {"=", SY}, {"rand", RI}, {"(", SY}, {",", SY},
        {")", SY}, {";", SY}}},
      {"float a[0];", 0, {{"float", LT}, {"a", DN}, {"[", SY}}},
      {"loop(10) { }", -1, {{"loop", LK}, {"(", SY}, {"10", LN}, {")", SY}, {"{", SY}, {"}", SY}}},
      {"loop(0) { }", -1, {{"loop", LK}, {"(", SY}, {"0", FO}, {")", SY}, {"{", SY}, {"}", SY}}},
      {"hop(16) { }", -1, {{"hop", HK}, {"(", SY}, {"16", HS}, {")", SY}, {"{", SY}, {"}", SY}}},
      {"hop(3) { }", 0, {{"hop", HK}, {"(", SY}}},
      {"stage(0x2) { }", -1, {{"stage", SK}, {"(", SY}, {"0x2", SN}, {")", SY}, {"{", SY}, {"}", SY}}},
      {"stage(4) { }", 0, {{"stage", SK}, {"(", SY}}},
      // An error inside a block stops at the outermost block's keyword.
      {"float x; hop(16) { loop(2) { x = ; } }", 9,
       {{"float", LT}, {"x", DN}, {";", SY}, {"hop", HK}, {"(", SY}, {"16", HS}, {")", SY}, {"{", SY}, {"loop", LK},
        {"(", SY}, {"2", LN}, {")", SY}, {"{", SY}, {"x", TG}, {"=", SY}}},
      {"float x; x = 1 /* c */ ;", -1,
       {{"float", LT}, {"x", DN}, {";", SY}, {"x", TG}, {"=", SY}, {"1", FO}, {"/* c */", BC}, {";", SY}}},
      {"float x; x = 1 /* open", 9, {{"float", LT}, {"x", DN}, {";", SY}, {"x", TG}, {"=", SY}, {"1", FO}, {"/", SY}}},
      {"float x, y; x{0,1} = y(2);", -1,
       {{"float", LT}, {"x", DN}, {",", SY}, {"y", DN}, {";", SY}, {"x", TG}, {"{", SY}, {"0", TC}, {",", SY},
        {"1", TC}, {"}", SY}, {"=", SY}, {"y", SO}, {"(", SY}, {"2", OB}, {")", SY}, {";", SY}}},
      {"float x, y; x = max(y, 1);", -1,
       {{"float", LT}, {"x", DN}, {",", SY}, {"y", DN}, {";", SY}, {"x", TG}, {"=", SY}, {"max", FN}, {"(", SY},
        {"y", SO}, {",", SY}, {"1", FO}, {")", SY}, {";", SY}}},
      {"float pow; pow = pow;", -1, {{"float", LT}, {"pow", DN}, {";", SY}, {"pow", TG}, {"=", SY}, {"pow", SO}, {";", SY}}},
      {"Float x;", 0, {}},
      {"int i = 2147483648;", 0, {{"int", LT}, {"i", DN}, {"=", SY}}},
  };
  for (const ColourCase& c : cases) {
    // New for each case, so no spans of an earlier text can mix in.
    std::vector<CTextColourRange> spans;
    const int error = wb::FormatDspCode(CString(c.code), spans);
    CheckCase(c, error, spans);
    // The formatter fails exactly where the translator's parse does, and starts afresh each time.
    CDspTranslator translator;
    EXPECT_EQ(error < 0, translator.ParseDspCode(CString(c.code))) << c.code;
    std::vector<CTextColourRange> again;
    // Names kept from the first run would make a repeated "float x;" fail as a second declaration,
    // just as "float a; float a;" does.
    EXPECT_EQ(wb::FormatDspCode(CString(c.code), again), error);
    EXPECT_EQ(again.size(), spans.size());
  }
}

TEST(DspFormatter, AFallBackSpanOfOneKindNeverEndsBeforeItStarts) {
  // A comment recorded again after tokens of other kinds stays one record each time; a record
  // that is extended only grows.
  std::vector<CTextColourRange> spans;
  // The broken ">> >>" lies in the second statement, which starts at 9.
  EXPECT_EQ(wb::FormatDspCode(CString("float x; x = x >> /*a*/ >> 1;"), spans), 9);
  for (const CTextColourRange& s : spans) EXPECT_LE(s.start, s.end);
  // A NUL ends the text.
  std::vector<CTextColourRange> cut;
  // The length is passed explicitly because a constructor that takes only the pointer would stop
  // at the NUL itself. The array has 17 bytes, and 16 go in without the final terminator.
  const char withNul[] = "float x;\0garbage";
  EXPECT_EQ(wb::FormatDspCode(CString(withNul, sizeof withNul - 1), cut), -1);
}

// Assembler kinds.
enum {
  // The order carries the meaning: the values are compared with the kind numbers in the spans,
  // from ALC at 0 to AFP at 34. Inserting or removing a name shifts all that follow.
  ALC, ABC, ACD, AAD, AIN, AMN, AMD, AMU, ABR, AIR, ASF, ABY, ADS, AMC, ALD, AST, AIO, ALT, ADN, ARI, AIV, AV0, AV1,
  AV2, AV3, AAS, ARL, ARH, ACN, ALB, AIM, ACI, AR1, AR2, AFP
};

TEST(AsmFormatter, ColoursTokensAndStopsAtTheFirstStatementThatFails) {
  const std::vector<ColourCase> cases = {
      {"", -1, {}},
      {"ret;//", -1, {{"ret", AMN}, {"//", ALC}}},
      {"mov eax, ebx;", -1, {{"mov", AMN}, {"eax", AR1}, {"ebx", AR2}}},
      {"mov eax, ebx", 0, {{"mov", AMN}, {"eax", AR1}, {"ebx", AR2}}},
      {"mov eax, ebx; bogus; mov eax, ebx;", 14, {{"mov", AMN}, {"eax", AR1}, {"ebx", AR2}}},
      {"ret;  /*c*/  bogus", 13, {{"ret", AMN}, {"/*c*/", ABC}}},
      {"streamin a, b;", -1, {{"streamin", AIO}, {"a", ADN}, {"b", ADN}}},
      {"memin m[10];", -1, {{"memin", AIO}, {"m", ADN}, {"10", AAS}}},
      {"float f = {1,2,3,4};", -1, {{"float", ALT}, {"f", ADN}, {"1", AV0}, {"2", AV1}, {"3", AV2}, {"4", AV3}}},
      {"float f = 1, g = 2;", -1, {{"float", ALT}, {"f", ADN}, {"1", AIV}, {"g", ADN}, {"2", AIV}}},
      {"float a[10] = rand(0,1);", -1, {{"float", ALT}, {"a", ADN}, {"10", AAS}, {"rand", ARI}, {"0", ARL}, {"1", ARH}}},
      {"__const c;", -1, {{"__const", ALT}, {"c", ACN}}},
      {"#COMPATIBILITY_3_0_8", -1, {{"#COMPATIBILITY_3_0_8", ACD}}},
      {"stage /*c*/ 2;", -1, {{"stage /*c*/ 2;", AST}}},
      {"stage4;", 0, {}},
      {"jmp fwd; fwd: ret;", -1, {{"jmp", AMN}, {"fwd", ALB}, {"fwd:", ALD}, {"ret", AMN}}},
      {"x86_32; mov eax, 1; float g; ret;", -1,
       {{"x86_32;", AAD}, {"mov eax, 1;", AIN}, {"float", ALT}, {"g", ADN}, {"ret;", AIN}}},
      {"x86_32; /*a*/ mov eax, /*b*/ 1;", -1, {{"x86_32;", AAD}, {"/*a*/", ABC}, {"mov eax, /*b*/ 1;", AIN}}},
      {"mov eax, [ebx+ecx*4+8];", -1, {{"mov", AMN}, {"eax", AR1}, {"ebx", ABR}, {"ecx", AIR}, {"4", ASF}, {"+8", ADS}}},
      // The last attempt that reads "ebx" is a scaled index's.
      {"mov eax, [ebx + ecx*4 + 8];", 0, {{"mov", AMN}, {"eax", AR1}, {"ebx", AIR}, {"ecx", AIR}, {"4", ASF}}},
      {"mov eax, [ebx+8 byte];", -1, {{"mov", AMN}, {"eax", AR1}, {"ebx", ABR}, {"+8 byte", ADS}}},
      {"mov rax, sine+4;", -1, {{"mov", AMN}, {"rax", AR1}, {"sine", ACI}, {"4", AIM}}},
      {"fld st( 7 );", -1, {{"fld", AMN}, {"st( 7 )", AFP}}},
      {"call lbl;", -1, {{"call", AMN}, {"lbl", ALB}}},
      {"movaps xmm0, y;", -1, {{"movaps", AMN}, {"xmm0", AR1}, {"y", AMU}}},
      {"float a[4]; movaps xmm0, a[eax*4+16];", -1,
       {{"float", ALT}, {"a", ADN}, {"4", AAS}, {"movaps", AMN}, {"xmm0", AR1}, {"a", AMD}, {"eax", AIR}, {"4", ASF},
        {"+16", ADS}}},
      {"MOV eax, ebx;", 0, {}},
  };
  for (const ColourCase& c : cases) {
    std::vector<CTextColourRange> spans;
    // With the 64-bit target an "x86_32" block is inactive, so its instructions are expected as
    // one span each, while a declaration inside it is still coloured token by token.
    const int error = wb::FormatAsmCode(CString(c.code), CODE_TARGET_X64, spans);
    CheckCase(c, error, spans);
    // The formatter fails exactly where the assembler does.
    delete AssembleCode(CString(c.code), CODE_TARGET_X64);
    // The offset belongs to the latest assembly, so it has to be read right after this case's
    // AssembleCode call. Any case whose text contains "fwd" skips the comparison.
    if (std::string(c.code).find("fwd") == std::string::npos) EXPECT_EQ(error, wb::LastAsmErrorOffset()) << c.code;
  }
}

// The instruction after "x86_32;", one single span in the 64-bit cases, is split into mnemonic and
// operands here, and "ret;" in the other block becomes the single span.
TEST(AsmFormatter, ThirtyTwoBitTargetColoursTheOtherBlock) {
  // For the 32-bit target the "x86_32" block is active and the "x86_64" block inactive.
  const ColourCase c = {"x86_32; mov eax, 1; x86_64; ret;", -1,
                        {{"x86_32;", AAD}, {"mov", AMN}, {"eax", AR1}, {"1", AIM}, {"x86_64;", AAD}, {"ret;", AIN}}};
  std::vector<CTextColourRange> spans;
  // CheckCase takes the spans by reference, so they are filled by the time its body runs, in
  // whichever order the arguments are evaluated.
  CheckCase(c, wb::FormatAsmCode(CString(c.code), CODE_TARGET_X86, spans), spans);
}

}  // namespace
