#pragma once

#include <QComboBox>

namespace kv717app {

/// The port box: an editable drop-down offering "COM1" to "COM16" and every serial
/// port the system reports (with its stable name for USB adapters), each system
/// port with its description, manufacturer and serial number as its tool tip. The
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
};

} // namespace kv717app
