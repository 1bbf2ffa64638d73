#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace kv717app {

/// Up and down arrows beside a number field. Steps by 1 within its range and writes its
/// position into the field as a decimal number, which raises the field's change signal.
/// The arrow keys do nothing: the buttons take no focus.
class SpinButtons : public QWidget {
    Q_OBJECT
public:
    /// Buttons for field, placed at the field's right edge, with the given range and position.
    SpinButtons(QLineEdit *field, int minimum, int maximum, int position, QWidget *parent);

    /// Lowest position.
    int minimum() const { return m_minimum; }
    /// Highest position.
    int maximum() const { return m_maximum; }
    /// The number field the buttons write into.
    QLineEdit *field() const { return m_field; }

    /// Moves to value limited to the range and shows the position in the field.
    void setPosition(int value);

    /// One step up (+1) or down (-1) from the number in the field, as a click on an arrow.
    void step(int direction);

private:
    QLineEdit *m_field;
    QToolButton *m_up;
    QToolButton *m_down;
    int m_minimum;
    int m_maximum;
    int m_position;
};

} // namespace kv717app
