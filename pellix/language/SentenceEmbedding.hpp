#pragma once

// A sentence embedding for semantic matching of responses and themes. Linux
// offers none, so pellix runs without one and matches by keyword only; the
// interface keeps the semantic path of the algorithm whole.

#include <optional>
#include <string_view>
#include <vector>

namespace pellix {

class SentenceEmbedding {
public:
  virtual ~SentenceEmbedding() = default;
  // The sentence's vector (all of one embedding have one length), or none.
  virtual std::optional<std::vector<double>> vector(std::string_view sentence) const = 0;
};

} // namespace pellix
