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

// Reads "--scale S" after the fixed arguments; false on anything else, with `error` set when the
// scale is what is wrong.
bool ReadScale(const std::vector<std::string>& args, size_t fixed, float& scale, std::string& error) {
  scale = 2;
  if (args.size() == fixed) return true;
  if (args.size() != fixed + 2 || args[fixed] != "--scale") return false;
  double value = 0;
  if (!wb::tool::ParseDecimal(args[fixed + 1], 0, 16, true, value)) {
    error = wb::tool::Takes("--scale", "a number above 0 up to 16", args[fixed + 1]);
    return false;
  }
  scale = static_cast<float>(value);
  return true;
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
  std::string error;
  if (args.size() < 2 || !ReadScale(args, 2, scale, error)) {
    if (!error.empty()) return wb::tool::UsageError(error);
    std::fprintf(stderr, "usage: wirebench draw %s OUT.png [--scale S]\n", usage);
    return 2;
  }
  wb::ScopedRunMode mode(0);
  return wb::tool::FailOnThrow([&] { return Write(std::unique_ptr<Gdiplus::Bitmap>(draw(args[0], 8 * scale)), args[1]); });
}

int RunDrawDescriptor(const std::vector<std::string>& args) {
  return RunDraw(args, "descriptor ID", [](const std::string& text, float zoom) {
    int id = 0;
    std::string error;
    if (!wb::tool::ParseDescriptorId(text, id, error)) throw std::runtime_error(error);
    const CPrimitiveSymbol* symbol = GetPrimitiveSymbol(id);
    if (!symbol) throw std::runtime_error("type id " + std::to_string(id) + " has no descriptor");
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
