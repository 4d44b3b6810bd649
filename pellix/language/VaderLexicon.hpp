#pragma once

// The sentiment lexicon of the npm package "vader-sentiment" 1.1.3: word or
// emoticon and its mean valence. The source is generated at build time from
// the package's "vader_lexicon.txt" (scripts/install-vader-lexicon).

#include <span>
#include <string_view>

namespace pellix {

struct VaderLexiconEntry {
  std::string_view word;
  double valence;
};

std::span<const VaderLexiconEntry> vaderLexicon();

} // namespace pellix
