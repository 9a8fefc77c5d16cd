#pragma once
#include <QByteArray>
#include <QString>

// Names are bytes: a path carried as text holds each byte that is not part of valid UTF-8 as one of
// the code points U+DC80-U+DCFF (which valid UTF-8 never yields), so that the text names exactly
// the object the listing saw. Whatever touches the disk goes back to the bytes through encode;
// shown is the text for people to read.
namespace NativeName {
QByteArray encode(const QString& path);
QString decode(const QByteArray& bytes);
// The text to show: each byte that is not valid UTF-8 as a replacement character.
QString shown(const QString& path);
}  // namespace NativeName
