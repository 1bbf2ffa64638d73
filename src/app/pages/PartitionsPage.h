#pragma once

// The "Доп.разделы" page: the partition expanders, each switched on or off.

#include "model/ProgramState.h"

#include <QWidget>

class QCheckBox;

namespace kv717app {

class PartitionsPage : public QWidget {
    Q_OBJECT
public:
    /// The page with its controls; edits go into the state's image at once.
    explicit PartitionsPage(kv717::ProgramState &state, QWidget *parent = nullptr);

    /// The partition expanders from the image.
    void Show();

    /// The handler of the expander boxes: the box's tag is its expander's number.
    void ExpZH8OnOff(QCheckBox *sender);

private:
    kv717::ProgramState &m_state;
};

} // namespace kv717app
