// wbmodulebuilder JSON OUT: makes a module blob from its JSON form, as `wirebench module build`
// does, for the build, which embeds the built-in modules made from resources/modules/ (the
// command line itself carries them, so it cannot make them). It links an empty table of those
// modules. The scripts of its Ruby components do not run: a built-in module is data, and each
// script's saved state is kept as its JSON form gives it (a script would save its own view of
// the state, with what the after-load pass fetched on the building machine).
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ReplacingFile.h"
#include "platform/RunMode.h"
#include "ruby/RubySettings.h"
#include "tools/ModuleJson.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: wbmodulebuilder JSON OUT\n");
    return 2;
  }
  SetRunMode(0);
  wb::SetRubyInterpreterOn(false);
  try {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the file");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::vector<BYTE> blob = wb::tool::BuildModuleBlob(text);
    std::string why;
    if (!wb::ReplaceFileWith(argv[2], blob.data(), blob.size(), &why))
      throw std::runtime_error(std::string("cannot write ") + argv[2] + ": " + why);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wbmodulebuilder: %s: %s\n", argv[1], e.what());
    return 1;
  } catch (...) {
    std::fprintf(stderr, "wbmodulebuilder: %s: the tree cannot be built\n", argv[1]);
    return 1;
  }
  return 0;
}
