#pragma once

// File names the system gives as bytes that are not UTF-8 text (names from
// older disks and archives), and one that is, for comparison: each as its
// bytes and as a "file:" address spells it (its escapes written out here by
// hand, not by the program's encoder). Every road a name reaches the program
// by (the command line, the desktop's addresses, the hand-off to a running
// window, a drop) is tested with the whole table.

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace orra::testing {

struct ForeignFileName {
    const char* encoding;
    std::string stem;    // the bytes, without an extension
    const char* escaped; // the same in an address's path
    const char* said;    // as a sentence quotes it: a byte that is no UTF-8 as \xHH
};

inline const std::vector<ForeignFileName>& foreignFileNames() {
    static const std::vector<ForeignFileName> names{
        {"Latin-1", "caf\xe9", "caf%E9", "caf\\xe9"},
        {"CP1252 quotes and euro sign", "\x93" "draft\x94 \x80", "%93draft%94%20%80", "\\x93draft\\x94 \\x80"},
        // "データ表": its last byte is a backslash.
        {"Shift-JIS", "\x83\x66\x81\x5b\x83\x5e\x95\x5c", "%83f%81%5B%83%5E%95%5C", "\\x83f\\x81[\\x83^\\x95\\\\"},
        // An overlong "/" and "." and a lone surrogate: never a path step.
        {"overlong and surrogate sequences", "x\xc0\xaf\xe0\x80\xae\xed\xa0\x80", "x%C0%AF%E0%80%AE%ED%A0%80",
         "x\\xc0\\xaf\\xe0\\x80\\xae\\xed\\xa0\\x80"},
        {"UTF-8", "caf\xc3\xa9 \xe2\x9c\x93", "caf%C3%A9%20%E2%9C%93", "caf\xc3\xa9 \xe2\x9c\x93"},
    };
    return names;
}

// "file://<folder>/<escaped><extension>" for a folder whose path is ASCII.
inline QString fileAddress(const std::filesystem::path& folder, const ForeignFileName& name, const char* extension) {
    return QStringLiteral("file://") + QString::fromLatin1(QByteArray::fromStdString(folder.string()).toPercentEncoding("/")) +
           QLatin1Char('/') + QString::fromLatin1(name.escaped) + QString::fromLatin1(extension);
}

// Removes the files made of the table when it goes: QTemporaryDir cannot, as
// it reads the folder's names as text.
class RemovedAtEnd {
public:
    void add(std::filesystem::path path) { paths_.push_back(std::move(path)); }
    ~RemovedAtEnd() {
        for (const auto& path : paths_) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }

private:
    std::vector<std::filesystem::path> paths_;
};

// A table of `rows` rows and two columns.
inline std::string csvOfRows(std::size_t rows) {
    std::string text = "id,score\n";
    for (std::size_t row = 1; row <= rows; ++row) text += std::to_string(row) + "," + std::to_string(row % 5) + "\n";
    return text;
}

} // namespace orra::testing
