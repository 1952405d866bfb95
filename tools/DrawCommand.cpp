// wirebench draw descriptor ID OUT.png [--scale S]: a component kind's symbol (body, title,
// pins, labels and the other drawn parts) as the editor draws it, into a PNG.
// wirebench draw module FILE OUT.png [--scale S]: the components and links of a module file (a
// blob or its JSON tree).
// A scale of 1 is the editor's view zoom 1 (8 pixels per grid unit); the default is 2.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "catalogue/PrimitiveSymbol.h"
#include "look/DrawingHelpers.h"
#include "look/SymbolPicture.h"
#include "model/InstCustom.h"
#include "platform/RunMode.h"
#include "tools/Command.h"
#include "tools/ModuleFile.h"

namespace {

// Reads "--scale S" after the fixed arguments; false on anything else.
bool ReadScale(const std::vector<std::string>& args, size_t fixed, float& scale) {
  scale = 2;
  if (args.size() == fixed) return true;
  if (args.size() != fixed + 2 || args[fixed] != "--scale") return false;
  char* end = nullptr;
  scale = std::strtof(args[fixed + 1].c_str(), &end);
  return end && *end == '\0' && scale > 0 && scale <= 16;
}

int Write(std::unique_ptr<Gdiplus::Bitmap> picture, const std::string& path) {
  if (!picture) return wb::tool::Fail("nothing to draw");
  std::string why;
  if (!wb::SavePng(*picture, path.c_str(), &why)) return wb::tool::Fail("cannot write " + path + ": " + why);
  std::printf("%s: %u x %u pixels\n", path.c_str(), picture->GetWidth(), picture->GetHeight());
  return 0;
}

// `wirebench draw KIND WHAT OUT.png [--scale S]` (usage: "KIND WHAT"): `draw` makes the picture
// of WHAT at a zoom (8 pixels a grid unit at scale 1) in the editing environment; what it throws
// is the command's failure.
int RunDraw(const std::vector<std::string>& args, const char* usage,
            const std::function<Gdiplus::Bitmap*(const std::string& what, float zoom)>& draw) {
  float scale = 2;
  if (args.size() < 2 || !ReadScale(args, 2, scale)) {
    std::fprintf(stderr, "usage: wirebench draw %s OUT.png [--scale S]\n", usage);
    return 2;
  }
  wb::ScopedRunMode mode(0);
  return wb::tool::FailOnThrow([&] { return Write(std::unique_ptr<Gdiplus::Bitmap>(draw(args[0], 8 * scale)), args[1]); });
}

int RunDrawDescriptor(const std::vector<std::string>& args) {
  return RunDraw(args, "descriptor ID", [](const std::string& text, float zoom) {
    char* end = nullptr;
    const long id = std::strtol(text.c_str(), &end, 10);
    if (!end || *end != '\0') throw std::runtime_error("not a type id: " + text);
    const CPrimitiveSymbol* symbol = GetPrimitiveSymbol(static_cast<int>(id));
    if (!symbol) throw std::runtime_error("no descriptor for type id " + text);
    return wb::DrawSymbolPicture(*symbol, zoom);
  });
}

int RunModule(const std::vector<std::string>& args) {
  return RunDraw(args, "module FILE", [](const std::string& path, float zoom) {
    std::unique_ptr<CInstCustom> root = wb::tool::ReadNamedModuleBlob(wb::tool::ReadModuleFile(path), path);
    return wb::DrawModulePicture(*root, zoom);
  });
}

}  // namespace

WB_COMMAND("draw descriptor", "ID OUT.png [--scale S]", "draw a component kind's symbol into a PNG", RunDrawDescriptor);
WB_COMMAND("draw module", "FILE OUT.png [--scale S]", "draw the components and links of a module file into a PNG", RunModule);
