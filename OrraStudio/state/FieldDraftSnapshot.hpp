#pragma once

// What the background writer stores as the field draft, handed over without
// copying the whole study on every keystroke: the study as last stored whole,
// shared, plus copies of the cases edited since and the case chosen since.
// Assembling the draft (a copy of the study with those put in) happens on
// the writer's thread.

#include "project-model/field/OrraFieldWorkspace.hpp"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>

namespace orra {

class FieldDraftSnapshot {
public:
    // An immutable view of the draft as it stood when taken.
    class Taken {
    public:
        // The study the draft holds.
        OrraFieldWorkspace assembled() const;
        // Taken of the same study with no edit between: the very same parts.
        bool operator==(const Taken&) const = default;

    private:
        friend class FieldDraftSnapshot;
        std::shared_ptr<const OrraFieldWorkspace> base_;
        std::map<std::size_t, std::shared_ptr<const OrraFieldCase>> cases_;
        std::optional<std::int64_t> activeCaseIndex_;
    };

    // The study was replaced or changed outside one case: `workspace` is the
    // study held from now on, copied whole here, when it is set, so that the
    // first keystroke after it does not pay for the copy.
    void reset(const OrraFieldWorkspace& workspace);
    // The same for a study held already as `workspace`, which equals it.
    void reset(std::shared_ptr<const OrraFieldWorkspace> workspace);
    // Only the case at `index` changed (in `workspace`, the study held now).
    void caseChanged(const OrraFieldWorkspace& workspace, std::size_t index);
    // Only the case chosen changed: it is the one at `index` now.
    void caseChosen(std::int64_t index);
    // The draft of `workspace`, the study held now.
    Taken take(const OrraFieldWorkspace& workspace);

private:
    Taken current_;
};

} // namespace orra
