/*
 * Makes labels and group boxes at the pixel places of a design and gives them the object names
 * they are looked up by. A label takes its size from its text, a group box the size it is told,
 * widened when its title needs more.
 */
#include "app/widgets/DesignPlace.h"

#include "app/widgets/ClassicGroupBox.h"

#include <QLabel>

#include <algorithm>

namespace kv717app {

QString Numbered(const char *prefix, int number) { return QString::fromLatin1(prefix) + QString::number(number); }

QLabel *MakeLabel(QWidget *parent, const QString &name, const QString &text, int left, int top, int tag)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setProperty("tag", tag);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QLabel *MakeLabel(QWidget *parent, const char *name, const char *text, int left, int top, int tag)
{
    return MakeLabel(parent, QString::fromLatin1(name), QString::fromUtf8(text), left, top, tag);
}

QGroupBox *MakeGroup(QWidget *parent, const char *name, const char *title, int left, int top, int width, int height)
{
    // TitleWidth() measures with the font the box has at this moment, so the parent needs its font
    // first. A width of 100 with a title needing 120 gives 120.
    auto *box = new ClassicGroupBox(QString::fromUtf8(title), parent);
    // A font wider than the one the places were drawn for still shows the title whole.
    return Place(box, QString::fromLatin1(name), left, top, std::max(width, box->TitleWidth()), height);
}

} // namespace kv717app
