#pragma once

// A file of this computer named by a "file:" address, as the desktop, D-Bus
// (org.freedesktop.Application's Open) and drops (text/uri-list) pass it.
// A file name is bytes, which need not be UTF-8 (a name from a Latin-1 or
// Shift-JIS disk): the address's percent-escapes spell those bytes, and the
// path is made from them, never through text (QUrl::toLocalFile and
// QFile::decodeName turn each undecodable byte into U+FFFD, and so name
// another file).

#include <QString>
#include <QUrl>

#include <filesystem>
#include <optional>

namespace orra::LocalFileAddress {

// The path of a "file:" address of this machine ("file:///…",
// "file://localhost/…"), byte for byte as its escapes spell it; nothing for
// any other address, and for one whose path is not absolute.
std::optional<std::filesystem::path> path(const QUrl& address);
std::optional<std::filesystem::path> path(const QString& address);

// "file:///…" for an absolute path: every byte but letters, digits, "-._~"
// and "/" percent-escaped, so any name travels as ASCII text and path()
// gives it back byte for byte.
QString of(const std::filesystem::path& absolute);

} // namespace orra::LocalFileAddress
