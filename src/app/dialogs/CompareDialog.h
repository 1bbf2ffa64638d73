#pragma once

#include "model/ImageSettings.h"

#include <QString>

#include <functional>

class QWidget;

namespace kv717app {

/// What the comparison dialog shows: the window's settings against a file's or a device's.
struct ComparisonView {
    enum class Source { File, Device };
    /// The file's path, or for a device the port and its version.
    QString fileName;
    /// The window's image first, the file's or device's second.
    kv717::ImageComparison comparison;
    Source source = Source::File;
    /// A device compared with a file's settings instead of the window's: the file's path.
    QString firstFile{};
};

/// Receives the comparison instead of the dialog while installed (tests see it this way).
using ComparisonHook = std::function<void(const ComparisonView &)>;

/// Shows the modal comparison dialog, or hands the view to the installed hook.
void ShowComparison(QWidget *parent, const ComparisonView &view);

/// Installs a hook that replaces the dialog; an empty hook restores it.
void SetComparisonHook(ComparisonHook hook);

} // namespace kv717app
