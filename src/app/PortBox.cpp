#include "app/PortBox.h"

#include <QSerialPortInfo>
#include <QSignalBlocker>

namespace kv717app {

void PortBox::showPopup()
{
#ifndef Q_OS_WIN
    if (!systemPortsListed_) {
        systemPortsListed_ = true;
        // More items are no choice of the user's: the text and the stored port stay.
        const QSignalBlocker silent(this);
        for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts()) {
            if (findText(port.systemLocation()) < 0)
                addItem(port.systemLocation());
        }
    }
#endif
    QComboBox::showPopup();
}

} // namespace kv717app
