#pragma once

// Placing a control as the window's design gives it: object name, place, size and tag.

#include "app/widgets/ClassicGroupBox.h"

#include <QLabel>
#include <QString>
#include <QVariant>

namespace kv717app {

template <class W>
W *Place(W *widget, const QString &name, int left, int top, int width, int height, int tag = 0)
{
    widget->setObjectName(name);
    widget->setGeometry(left, top, width, height);
    widget->setProperty("tag", tag);
    return widget;
}

/// The name of a control of a series: prefix and number, e.g. "FShlfType3".
inline QString Numbered(const char *prefix, int number)
{
    return QString::fromLatin1(prefix) + QString::number(number);
}

inline QGroupBox *MakeGroup(QWidget *parent, const char *name, const char *title, int left, int top, int width,
                            int height)
{
    return Place(new ClassicGroupBox(QString::fromUtf8(title), parent), QString::fromLatin1(name), left, top, width,
                 height);
}

/// A label as large as its text.
inline QLabel *MakeLabel(QWidget *parent, const QString &name, const QString &text, int left, int top, int tag = 0)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setProperty("tag", tag);
    label->move(left, top);
    label->adjustSize();
    return label;
}

inline QLabel *MakeLabel(QWidget *parent, const char *name, const char *text, int left, int top, int tag = 0)
{
    return MakeLabel(parent, QString::fromLatin1(name), QString::fromUtf8(text), left, top, tag);
}

} // namespace kv717app
