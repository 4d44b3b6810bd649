#pragma once

// The editors that keep what the user types as a draft until a button of
// their own stores it (a card's Save). Each registers while it is shown. The
// state stores every draft, as its own button would, before the window's
// Save and before every road out of the screen or the project (another
// step or screen, another project, the field studio, a quit), so nothing
// typed is dropped, nor told "Saved." while it is not stored.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orra {

class DraftEditors {
public:
    struct Editor {
        std::string name;               // what the editor is: "Theme card", "Credibility notes"
        std::function<bool()> hasDraft; // the user changed it since it was last stored
        std::function<void()> commit;   // stores the draft as the editor's own button does
    };

    // An editor's place in the list, until the handle goes (with its editor).
    class Registration {
    public:
        Registration() = default;
        Registration(Registration&& other) noexcept = default;
        Registration& operator=(Registration&& other) noexcept;
        ~Registration();

    private:
        friend class DraftEditors;
        struct List;
        Registration(std::weak_ptr<List> list, std::uint64_t id) : list_(std::move(list)), id_(id) {}
        std::weak_ptr<List> list_;
        std::uint64_t id_ = 0;
    };

    DraftEditors();

    [[nodiscard]] Registration add(Editor editor);

    // The editors listed now, in the order they registered, those of a
    // project left included; a test walks them.
    std::vector<std::string> names() const;
    // The editors of the open project that hold a draft.
    std::vector<std::string> namesWithDrafts() const;
    // Stores every draft of the open project's editors, in the order they
    // registered; an editor that goes meanwhile is passed over. A store that
    // leads to another call stores nothing more.
    void commitAll();
    // The open project changes: the editors listed now belong to the one
    // left, and store nothing more (their screens are about to go).
    void detachAll();

private:
    std::shared_ptr<Registration::List> list_;
};

} // namespace orra
