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
    int minimum() const { return minimum_; }
    /// Highest position.
    int maximum() const { return maximum_; }
    /// The number field the buttons write into.
    QLineEdit *field() const { return field_; }

    /// Moves to value limited to the range and shows the position in the field.
    void setPosition(int value);

    /// One step up (+1) or down (-1) from the number in the field, as a click on an arrow.
    void step(int direction);

private:
    QLineEdit *field_;
    QToolButton *up_;
    QToolButton *down_;
    int minimum_;
    int maximum_;
    int position_;
};

} // namespace kv717app
