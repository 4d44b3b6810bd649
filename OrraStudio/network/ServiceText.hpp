#pragma once

// Every text a service or a helper program gives, as the application keeps or
// shows it: a suggested code name, a rationale, generated text, an error it
// sends. Nothing of it reaches a name, a record or the screen raw: no escape
// sequence or other control character (C0, DEL, C1), no direction control
// (embeddings, overrides, isolates: they would reorder what follows), no
// invisible character (text::isInvisible), and none of the secrets the
// request carried (its key, bearer token, device code).

#include "OrraStudio/network/NetworkFailure.hpp"

#include <string>
#include <string_view>

namespace orra::ServiceText {

// A secret is hidden (NetworkFailure::kHidden) where it stands whole or where
// a run of this many of its characters stands, in any form withoutSecrets
// knows. Longer than a failure sentence's four: a shared prefix of keys
// ("sk-proj-") would otherwise hide ordinary words of a name ("project").
inline constexpr std::size_t kSecretRun = 8;

// One line (a code name, a status, a sentence): each line break (line feed,
// carriage return, U+2028, U+2029) and tab as one blank, a run of blanks
// around a line break as one. Not trimmed otherwise; bytes that are no UTF-8
// as U+FFFD.
std::string line(std::string_view text, const NetworkFailure::Secrets& secrets = {});

// Several lines (a rationale, generated text the page shows): the same, but
// each line break kept as "\n" (a carriage return and line feed as one).
std::string paragraphs(std::string_view text, const NetworkFailure::Secrets& secrets = {});

} // namespace orra::ServiceText
