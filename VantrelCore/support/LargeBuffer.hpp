#pragma once

// Memory for a large buffer that is filled at once (a file's span read in,
// the media of a package): whole pages, in huge pages where the system gives
// them, since on first touch each small page of fresh memory costs a fault
// of its own and a large read into fresh memory mostly pays for those. Not
// zero-filled by the caller's side; the buffer stays as long as a copy of
// the pointer does. Small sizes come from the heap as usual.

#include <cstddef>
#include <memory>

namespace vantrel {

std::shared_ptr<char[]> largeBuffer(std::size_t size);

} // namespace vantrel
