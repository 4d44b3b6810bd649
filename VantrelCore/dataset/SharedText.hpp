#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace vantrel {

// An immutable text whose copies share one long text instead of copying it.
// A column's sample values are stored twice (in its variable and in the
// import diagnostics) and come from the table's cells, one of which may be a
// whole file's worth of text: a long sample either borrows the table's own
// buffer, which it then keeps alive, or is held once for all its copies.
// Short texts are held in place. Reads as a std::string_view; compares with
// any text.
class SharedText {
public:
    SharedText() = default;
    SharedText(std::string text) { assign(std::move(text)); }                // NOLINT: implicit by design
    SharedText(std::string_view text) { assign(std::string(text)); }         // NOLINT
    SharedText(const char* text) : SharedText(std::string_view(text)) {}     // NOLINT

    // `text` lies within what `owner` keeps alive (a table's buffer); a short
    // text is copied, a long one borrowed.
    static SharedText borrowing(std::shared_ptr<const void> owner, std::string_view text) {
        if (text.size() <= kInlineCapacity || !owner) return SharedText(text);
        SharedText shared;
        shared.owner_ = std::move(owner);
        shared.borrowed_ = text;
        return shared;
    }

    std::string_view view() const noexcept { return owner_ ? borrowed_ : std::string_view(inline_); }
    operator std::string_view() const noexcept { return view(); } // NOLINT
    std::string str() const { return std::string(view()); }
    std::size_t size() const noexcept { return view().size(); }
    bool empty() const noexcept { return size() == 0; }

    friend bool operator==(const SharedText& a, const SharedText& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const SharedText& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const SharedText& a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator==(const SharedText& a, const char* b) noexcept { return a.view() == std::string_view(b); }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& text) { return out << text.view(); }

private:
    // Texts up to this long are copied like any string (they fit its own storage).
    static constexpr std::size_t kInlineCapacity = 15;

    void assign(std::string text) {
        if (text.size() <= kInlineCapacity) {
            inline_ = std::move(text);
            return;
        }
        auto held = std::make_shared<const std::string>(std::move(text));
        borrowed_ = *held;
        owner_ = std::move(held);
    }

    std::string inline_;
    std::shared_ptr<const void> owner_; // when set, the text is borrowed_
    std::string_view borrowed_;
};

} // namespace vantrel
