/*
 * Turns a text into a set of lower-cased word forms and Snowball english stems, using one stemmer
 * made per LemmaTagger and freed by its destructor.
 */
#include "pellix/language/LemmaTagger.hpp"

#include <new>

#include <libstemmer.h>

#include "pellix/support/UnicodeText.hpp"

namespace pellix {
namespace {

constexpr std::size_t kShortestLemma = 3;

void insertIfLongEnough(LemmaSet& set, std::string word) {
  if (text::characterCount(word) >= kShortestLemma) set.insert(std::move(word));
}

} // namespace

LemmaTagger::LemmaTagger() : stemmer_(sb_stemmer_new("english", "UTF_8")) {
  // A null stemmer is reported as an allocation failure, so a constructed tagger always holds one.
  if (stemmer_ == nullptr) throw std::bad_alloc();
}

LemmaTagger::~LemmaTagger() { sb_stemmer_delete(stemmer_); }

LemmaSet LemmaTagger::lemmas(std::string_view of) {
  LemmaSet set;
  text::forEachWord(of, [&](std::string_view token) {
    std::string lower = text::lowercased(token);
    const sb_symbol* stem =
        sb_stemmer_stem(stemmer_, reinterpret_cast<const sb_symbol*>(lower.data()), static_cast<int>(lower.size()));
    if (stem != nullptr) {
      // The stem is read with the stemmer's last length and copied at once; "Running" yields "run"
      // and "running", while "is" yields nothing.
      insertIfLongEnough(set, text::lowercased(std::string_view(reinterpret_cast<const char*>(stem),
                                                                static_cast<std::size_t>(sb_stemmer_length(stemmer_)))));
    }
    insertIfLongEnough(set, std::move(lower));
  });
  return set;
}

} // namespace pellix
