#pragma once

#include <QComboBox>

namespace kv717app {

/// The editable port box. It lists the ports the system reports only when it is first
/// opened: asking the system takes longer than building the rest of the window, and
/// nobody sees the list before then.
class PortBox : public QComboBox {
public:
    using QComboBox::QComboBox;

    void showPopup() override;

private:
    bool systemPortsListed_ = false;
};

} // namespace kv717app
