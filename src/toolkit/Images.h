#pragma once
#include <QIcon>
#include <QPixmap>
#include <QString>

// The interface's artwork by name ("btn_pril_normal", "checkbox_yes", …). A name without artwork
// gives an empty image, never a failure.
namespace Images {
bool exists(const QString& name);
QIcon icon(const QString& name);
// The artwork's own size (empty when there is none).
QSize naturalSize(const QString& name);
// Rendered at the given size in device-independent pixels (the artwork's own size when empty).
QPixmap pixmap(const QString& name, const QSize& size = QSize());
}  // namespace Images
