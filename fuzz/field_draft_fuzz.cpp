// Arbitrary bytes as the field-study draft in the user's preferences, read as
// the field workspace reads it at start: never an error, an unreadable draft
// gives way to a new study. Whatever is read must encode, and its encoding
// must read back to the same encoding.

#include "project-model/field/OrraFieldWorkspaceStore.hpp"
#include "project-model/settings/InMemorySettingsStore.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orra;
    InMemorySettingsStore settings;
    if (!settings.writeData(OrraFieldWorkspaceStore::draftKey,
                            std::string_view(reinterpret_cast<const char*>(data), size)))
        std::abort();
    const std::optional<std::string> encoded = OrraFieldWorkspaceStore::encodeDraft(OrraFieldWorkspaceStore::loadDraft(settings));
    if (!encoded) std::abort(); // read from valid JSON, every text is valid UTF-8
    if (!settings.writeData(OrraFieldWorkspaceStore::draftKey, *encoded)) std::abort();
    if (OrraFieldWorkspaceStore::encodeDraft(OrraFieldWorkspaceStore::loadDraft(settings)) != encoded) std::abort();
    return 0;
}
