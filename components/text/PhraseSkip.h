// The phrase-level iteration policy of the text grammars (Boost.Spirit classic): white space (isspace)
// is skipped before every primitive, never after one. Spirit's own skipper_iteration_policy also
// skips after each character that a character primitive takes, so a text ending in white space
// would count as read to its end; this policy keeps that white space for the caller to see.
// Being a skipper_iteration_policy, it still reads literals and numbers as one piece (no white
// space inside them).
#pragma once

#include <boost/spirit/include/classic_core.hpp>

namespace wb::grammar {

struct PhraseSkip : BOOST_SPIRIT_CLASSIC_NS::skipper_iteration_policy<> {
  template <typename ScannerT>
  void advance(ScannerT const& scan) const {
    ++scan.first;
  }
};

}  // namespace wb::grammar
