#pragma once

#include <QString>

namespace kv717 {

/// A file name made from a text the user wrote (a site's name), that every system
/// takes as one name: straight quotes become «» by their place, slashes, colons and bars
/// a dash; "?", "*" and control characters go; blanks and dots do not end it, and
/// names Windows keeps for devices (CON, COM1...) get "_". suffix (such as ".pdf")
/// follows; fallback stands for a text that leaves nothing.
QString DocumentFileName(const QString &text, const QString &suffix, const QString &fallback);

} // namespace kv717
