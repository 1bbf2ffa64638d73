/*
 * Places an up and a down arrow beside a line edit and turns clicks into steps of its number. A
 * step reads the field first, so typed digits count, then goes through setPosition, which limits
 * the value, stores it and writes it back. The stored position serves only when the text is no
 * integer.
 */
#include "app/SpinButtons.h"

#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace kv717app {
namespace {

constexpr int ButtonsWidth = 15;

} // namespace

SpinButtons::SpinButtons(QLineEdit *field, int minimum, int maximum, int position, QWidget *parent)
    : QWidget(parent), field_(field), up_(new QToolButton(this)), down_(new QToolButton(this)),
      minimum_(minimum), maximum_(maximum), position_(std::clamp(position, minimum, maximum))
{
    const QRect box = field->geometry();
    // QRect::right() is the last pixel inside: a field at x 10, 50 wide, ends at 59, so the
    // buttons start at 60.
    setGeometry(box.right() + 1, box.top(), ButtonsWidth, box.height());
    const int half = box.height() / 2;
    up_->setGeometry(0, 0, ButtonsWidth, half);
    // The lower button takes the odd pixel: height 21 splits into 10 and 11.
    down_->setGeometry(0, half, ButtonsWidth, box.height() - half);
    for (QToolButton *button : {up_, down_}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    connect(up_, &QToolButton::clicked, this, [this] { step(+1); });
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
}

void SpinButtons::setPosition(int value)
{
    position_ = std::clamp(value, minimum_, maximum_);
    field_->setText(QString::number(position_));
}

void SpinButtons::step(int direction)
{
    // The arrows count on from what the field shows, as typed.
    bool ok = false;
    const int shown = field_->text().toInt(&ok);
    // Limiting before the step matters: with range 1 to 10 and 50 typed, down gives 9, and up
    // gives 11, which setPosition cuts to 10.
    setPosition(std::clamp(ok ? shown : position_, minimum_, maximum_) + direction);
}

} // namespace kv717app
