#pragma once

#include "link/SerialPortList.h"

#include <QComboBox>

#include <functional>

namespace kv717app {

/// The port box: an editable drop-down offering "COM1" to "COM16" and every serial
/// port the system reports (with its stable name for USB adapters). The open list
/// shows a system port's description beside its name ("COM5 — USB-SERIAL CH340
/// (COM5)"), and its description, manufacturer and serial number as its tool tip. The
/// list is made afresh each time it opens, so an adapter plugged in later appears,
/// and the open list is wide enough for its longest name.
class PortBox : public QComboBox {
    Q_OBJECT
public:
    explicit PortBox(QWidget *parent = nullptr);

    /// Lists "COM1" to "COM16" alone: asking the system for its ports costs more than
    /// building the rest of the window, and nobody sees the list before it opens.
    void ListComPorts();

    /// Makes the list afresh; the text in the box stays and no signal is raised.
    void Refill();

    /// Refills the list, then opens it.
    void showPopup() override;

    /// What the open list shows for item index: its name, and a system port's description beside it.
    QString ListedText(int index) const;

    /// Where the ports come from: the system's list unless a test gives its own.
    void SetPortSource(std::function<QList<kv717::SerialPortEntry>()> source);

private:
    std::function<QList<kv717::SerialPortEntry>()> m_portSource = kv717::SerialPortList;
};

} // namespace kv717app
