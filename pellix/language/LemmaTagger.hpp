#pragma once

// Word forms and lemmas of a text: ICU word tokens, lower-cased, with the
// Snowball "english" stem of each standing in for its lemma.

#include <string>
#include <string_view>
#include <unordered_set>

struct sb_stemmer;

namespace pellix {

using LemmaSet = std::unordered_set<std::string>;

class LemmaTagger {
public:
  LemmaTagger();
  ~LemmaTagger();
  LemmaTagger(const LemmaTagger&) = delete;
  LemmaTagger& operator=(const LemmaTagger&) = delete;

  // `lemmas(of:)`: every token's lower-cased lemma and lower-cased text, each
  // kept when it has at least 3 characters.
  LemmaSet lemmas(std::string_view text);

private:
  sb_stemmer* stemmer_;
};

} // namespace pellix
