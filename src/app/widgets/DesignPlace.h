#pragma once

// Controls made as the window's design places them: each with its object name, place,
// size and tag, by which the profiles and the tests find it.

#include <QString>

class QGroupBox;
class QLabel;
class QWidget;

namespace kv717app {

/// The 8-point dialog font on a 96-dpi screen.
inline constexpr int DialogFontPixels = 11;

/// A series member's object name, e.g. ("ExpBox", 3).
QString Numbered(const char *prefix, int number);

/// Names and places a control; the tag goes into its "tag" property.
template <class W>
W *Place(W *widget, const QString &name, int left, int top, int width, int height, int tag = 0)
{
    widget->setObjectName(name);
    widget->setGeometry(left, top, width, height);
    widget->setProperty("tag", tag);
    return widget;
}

/// A label as large as its text.
QLabel *MakeLabel(QWidget *parent, const QString &name, const QString &text, int left, int top, int tag = 0);
QLabel *MakeLabel(QWidget *parent, const char *name, const char *text, int left, int top, int tag = 0);

/// A group box whose frame runs through its title.
QGroupBox *MakeGroup(QWidget *parent, const char *name, const char *title, int left, int top, int width, int height);

} // namespace kv717app
