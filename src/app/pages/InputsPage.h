#pragma once

// The "Доп.входы" page: the level of the POW input.

#include "app/pages/DescribedSetting.h"

#include "model/ProgramState.h"

#include <QWidget>

class QRadioButton;

namespace kv717app {

class InputsPage : public QWidget {
    Q_OBJECT
public:
    /// The page with its controls; edits go into the state's image at once.
    explicit InputsPage(kv717::ProgramState &state, QWidget *parent = nullptr);

    /// The POW level from the image.
    void Show();

    // The handlers of the page's controls.
    void Active0ButtClick();
    void Active1ButtClick();

private:
    kv717::ProgramState &m_state;
    const DescribedSetting m_powLevel;
    QRadioButton *Active0Butt = nullptr;
    QRadioButton *Active1Butt = nullptr;
};

} // namespace kv717app
