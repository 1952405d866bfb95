// wb::SparePins<Pin>: the pins a component's growing list of pins (inputs or outputs made for
// the names of a text) let go of, kept unlinked for reuse, lowest index first, and owned. Pin is
// a connector class (HasLinks, SetType, SetIndex); the component's list holds the pins after its
// first fixed ones.
#pragma once

#include <vector>

namespace wb {

template <class Pin>
class SparePins {
 public:
  SparePins() = default;
  SparePins(const SparePins&) = delete;
  SparePins& operator=(const SparePins&) = delete;
  ~SparePins() {
    for (Pin* pin : m_pins) delete pin;
  }

  size_t Count() const { return m_pins.size(); }

  // Grows the list (the pins of `pins` after the first `first`) toward `wanted`: spares linked
  // again (an undone unlink) come back first, each with every spare before it, typed by
  // relinkedType(spare); then unlinked spares, typed unlinkedType; then new pins, add(index) each.
  template <class TypeOf, class Add>
  void Restore(std::vector<Pin*>& pins, int first, int wanted, TypeOf relinkedType, int unlinkedType, Add add) {
    int lastLinked = -1;
    for (size_t k = 0; k < m_pins.size(); ++k)
      if (m_pins[k]->HasLinks()) lastLinked = static_cast<int>(k);
    for (int k = 0; k <= lastLinked; ++k) Return(pins, relinkedType(m_pins.front()));
    while (Listed(pins, first) < wanted && !m_pins.empty()) Return(pins, unlinkedType);
    while (Listed(pins, first) < wanted) add(static_cast<int>(pins.size()));
  }

  // Unlinked pins at the end of the list beyond `wanted` become spares.
  void Keep(std::vector<Pin*>& pins, int first, int wanted) {
    while (Listed(pins, first) > wanted && !pins.back()->HasLinks()) {
      m_pins.insert(m_pins.begin(), pins.back());
      pins.pop_back();
    }
  }

 private:
  static int Listed(const std::vector<Pin*>& pins, int first) { return static_cast<int>(pins.size()) - first; }

  void Return(std::vector<Pin*>& pins, int type) {
    Pin* spare = m_pins.front();
    m_pins.erase(m_pins.begin());
    spare->SetType(type);
    spare->SetIndex(static_cast<int>(pins.size()));
    pins.push_back(spare);
  }

  std::vector<Pin*> m_pins;
};

}  // namespace wb
