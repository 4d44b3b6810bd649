#include "VantrelCore/support/ConsumedPages.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace vantrel {

namespace {

// Released a few megabytes at a time: one system call per step.
constexpr std::size_t kStep = std::size_t{4} << 20;

std::size_t pageSize() {
    static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

ConsumedPages::ConsumedPages(std::string_view buffer, std::size_t from, std::size_t limit)
    : base_(buffer.data()), released_(std::min(from, buffer.size())), limit_(std::min(limit, buffer.size())) {}

void ConsumedPages::advance(std::size_t position) {
    if (!base_) return;
    const std::size_t end = std::min(position, limit_);
    if (end < released_ + kStep) return;
    // Only pages wholly inside [released_, end): the buffer's neighbours keep theirs.
    const std::size_t page = pageSize();
    const auto first = (reinterpret_cast<std::uintptr_t>(base_ + released_) + page - 1) / page * page;
    const auto last = reinterpret_cast<std::uintptr_t>(base_ + end) / page * page;
    if (last <= first) return;
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    released_ = last - reinterpret_cast<std::uintptr_t>(base_);
}

} // namespace vantrel
