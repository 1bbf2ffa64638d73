/*
 * Keeps an editable combo box stocked with COM1 to COM16 and, outside Windows, with the ports the
 * system reports. The list is rebuilt on every opening, while the text in the edit field survives.
 */
#include "app/PortBox.h"

#include "link/SerialPortList.h"

#include <QAbstractItemView>
#include <QSignalBlocker>

namespace kv717app {
namespace {

constexpr int ComPortItems = 16;
// Room beside the longest name for the list's frame and its scroll bar.
constexpr int PopupMargin = 40;

} // namespace

PortBox::PortBox(QWidget *parent) : QComboBox(parent) {}

void PortBox::ListComPorts()
{
    // Clearing and refilling change the current text for a moment; listeners must not take that
    // for a new port choice.
    const QSignalBlocker silent(this);
    const QString text = currentText();
    clear();
    for (int n = 1; n <= ComPortItems; ++n)
        addItem(QStringLiteral("COM%1").arg(n));
    setEditText(text);
}

void PortBox::Refill()
{
    ListComPorts();
    // The blocker inside ListComPorts ended with that call, so the additions below need their own.
    const QSignalBlocker silent(this);
    const QString text = currentText();
#ifndef Q_OS_WIN
    for (const kv717::SerialPortEntry &port : kv717::SerialPortList()) {
        for (const QString &name : {port.systemLocation, port.stableName}) {
            // A port's two names may coincide or one may be empty; each name is listed once.
            if (name.isEmpty() || findText(name) >= 0)
                continue;
            addItem(name);
            setItemData(count() - 1, port.Details(), Qt::ToolTipRole);
        }
    }
#endif
    setEditText(text);

    // Starting from the box's own width keeps the popup at least that wide.
    int widest = width();
    for (int i = 0; i < count(); ++i)
        widest = qMax(widest, fontMetrics().horizontalAdvance(itemText(i)) + PopupMargin);
    view()->setMinimumWidth(widest);
}

void PortBox::showPopup()
{
    Refill();
    QComboBox::showPopup();
}

} // namespace kv717app
