#pragma once

#include <QIcon>
#include <QPixmap>

namespace kv717app {

/// Side of a loop-type picture in pixels.
inline constexpr int LoopTypeIconSize = 16;

/// The picture of loop type code 0 to 7 (off, alarm, silent alarm, fire, service,
/// guard, internal, door); a null pixmap for any other code.
QPixmap LoopTypePixmap(int typeCode);

/// The picture of a loop type as an icon for the type boxes, made once and shared.
QIcon LoopTypeIcon(int typeCode);

} // namespace kv717app
