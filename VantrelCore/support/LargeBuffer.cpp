#include "VantrelCore/support/LargeBuffer.hpp"

#include <algorithm>
#include <cstdint>
#include <new>

#include <sys/mman.h>

namespace vantrel {

std::shared_ptr<char[]> largeBuffer(std::size_t size) {
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    if (size < kHugePage) return std::make_shared_for_overwrite<char[]>(std::max<std::size_t>(size, 1));
    // One huge page more, so that the buffer can start on a huge page's border.
    const std::size_t mapped = size + kHugePage;
    void* memory = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    const auto base = reinterpret_cast<std::uintptr_t>(memory);
    char* aligned = reinterpret_cast<char*>((base + kHugePage - 1) / kHugePage * kHugePage);
    // The whole huge pages it fills; its tail stays in small pages, so that
    // no more is held than it uses.
    ::madvise(aligned, size / kHugePage * kHugePage, MADV_HUGEPAGE);
    return std::shared_ptr<char[]>(aligned, [memory, mapped](char*) { ::munmap(memory, mapped); });
}

} // namespace vantrel
