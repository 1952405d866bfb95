// wirebench typeid ID: what a component type id creates in this build: the class, what the class
// makes of the id, the id the component is saved under, what the id presets, and whether the
// class is built yet.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "catalogue/TypeIds.h"
#include "tools/Command.h"

namespace {

std::string RuleText(const wb::TypeIdRow& row) {
  const std::string savedAs = std::to_string(row.savedAs);
  switch (row.rule) {
    case wb::TypeIdRule::Empty: return "empty slot: makes no component";
    case wb::TypeIdRule::Single: return "the only id of its class";
    case wb::TypeIdRule::Variant: return "kept as the component's id; selects a variant of the class";
    case wb::TypeIdRule::Canonical:
      // A row saved under its own id is the canonical one; any other id is built as savedAs
      // instead.
      return row.savedAs == row.id ? "the canonical id of its class"
                                   : "constructed as canonical id " + savedAs;
    case wb::TypeIdRule::KeepsId16:
    case wb::TypeIdRule::KeepsId32: {
      std::string text = row.savedAs == row.id ? "the canonical id of its class"
                                               : "constructed as canonical id " + savedAs;
      return text + "; keeps the requested id in a " +
             (row.rule == wb::TypeIdRule::KeepsId16 ? "16" : "32") + "-bit field";
    }
    case wb::TypeIdRule::Retired:
      return "a module built from \"MODULE\" resource " + std::to_string(row.resource);
    case wb::TypeIdRule::Inert64:
      return std::string("inert in the 64-bit build: a plain ") + row.presets.base;
    case wb::TypeIdRule::Inert: return std::string("inert: a plain ") + row.presets.base;
  }
  // Reached only by a rule value that no case above names.
  return "?";
}

int RunTypeId(const std::vector<std::string>& args) {
  // strtol sets errno on overflow but leaves it alone on success, so an old value has to be
  // cleared for the ERANGE test below.
  errno = 0;
  char* end = nullptr;
  // Base 0 also takes hexadecimal and octal: "0x10" is 16 and "010" is 8. With a wrong argument
  // count strtol is not called and end stays null, so the count must be refused before *end is
  // read.
  long id = args.size() == 1 ? std::strtol(args[0].c_str(), &end, 0) : 0;
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: wirebench typeid ID\n");
    return 2;
  }
  const std::string range = "0 to " + std::to_string(wb::kComponentTypeIdCount - 1);
  // For an empty text strtol leaves end on the terminator, which looks like a full parse, so
  // emptiness is tested by itself.
  if (args[0].empty() || *end != '\0')
    return wb::tool::UsageError(wb::tool::Takes("typeid", "a type id, a whole number (" + range + ")", args[0]));
  if (errno == ERANGE) return wb::tool::Fail(args[0] + " is not a type id (" + range + ")");

  wb::TypeIdDescription d = wb::DescribeTypeId(static_cast<int>(id));
  // Where long has 64 bits, the cast can fold a large number onto a small id: 4294967301 becomes
  // 5. Comparing id with its cast refuses it even though d then describes 5.
  if (d.state == wb::TypeIdState::OutOfRange || id != static_cast<int>(id))
    return wb::tool::Fail(std::to_string(id) + " is not a type id (0 to " +
                          std::to_string(wb::kComponentTypeIdCount - 1) + ")");
  const wb::TypeIdRow& row = *d.row;
  std::printf("id        %d\n", row.id);
  std::printf("class     %s\n", d.state == wb::TypeIdState::Empty ? "(none)" : row.className);
  std::printf("rule      %s: %s\n", wb::TypeIdRuleName(row.rule), RuleText(row).c_str());
  if (d.state != wb::TypeIdState::Empty) {
    if (row.presets.flags & wb::TypeIdPresets::kNoDescriptor)
      std::printf("saved as  %d (no descriptor: writes no type id)\n", row.savedAs);
    else
      std::printf("saved as  %d\n", row.savedAs);
    // The first character of sets, and of header below, is read without a null test, so a row
    // needs an empty string, not null, where it has nothing to show.
    std::printf("presets   %s\n", *row.sets ? row.sets : "(none)");
    std::printf("built     %s%s%s\n", d.state == wb::TypeIdState::Built ? "yes" : "no (not built yet)",
                *row.header ? ", declared in " : "", row.header);
  }
  return 0;
}

}  // namespace

WB_COMMAND("typeid", "ID", "what a component type id creates: class, rule, saved-as id, built yet",
           RunTypeId);
