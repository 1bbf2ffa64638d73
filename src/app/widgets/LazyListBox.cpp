#include "app/widgets/LazyListBox.h"

#include <QEvent>

#include <utility>

namespace kv717app {

LazyListBox::LazyListBox(ListSetup setup, QWidget *parent) : QComboBox(parent), m_setup(std::move(setup)) {}

void LazyListBox::showPopup()
{
    if (!ListMade())
        std::exchange(m_setup, nullptr)(this);
    QComboBox::showPopup();
}

void LazyListBox::changeEvent(QEvent *event)
{
    // A plain box makes its list here to hand it the new font; a list made later
    // takes the box's font by itself. The box takes its font before anything asks
    // its size, so the size it keeps is never stale.
    if (event->type() == QEvent::FontChange && !ListMade()) {
        QWidget::changeEvent(event);
        return;
    }
    QComboBox::changeEvent(event);
}

} // namespace kv717app
