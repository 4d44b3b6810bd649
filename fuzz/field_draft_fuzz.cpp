// Arbitrary bytes as the field-study draft in the user's preferences, read as
// the field workspace reads it at start: never an error, an unreadable draft
// gives way to a new study. Whatever is read must save, and the saved draft
// must read back to the same study.

#include "project-model/field/OrraFieldWorkspaceStore.hpp"
#include "project-model/settings/InMemorySettingsStore.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orra;
    InMemorySettingsStore settings;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The same bytes stand for the media value too, so that media places are read.
    if (!settings.writeData(OrraFieldWorkspaceStore::draftKey, bytes) ||
        !settings.writeData(OrraFieldWorkspaceStore::mediaKeys[0], bytes))
        std::abort();
    const OrraFieldWorkspace loaded = OrraFieldWorkspaceStore::loadDraft(settings);
    InMemorySettingsStore saved;
    OrraFieldWorkspaceStore::StoredMedia media;
    // Read from valid JSON, every text is valid UTF-8.
    if (!OrraFieldWorkspaceStore::saveDraft(saved, loaded, media)) std::abort();
    OrraFieldWorkspace reread = OrraFieldWorkspaceStore::loadDraft(saved);
    reread.updatedAt = loaded.updatedAt;
    if (!(reread == loaded)) std::abort();
    return 0;
}
