/*
 * Sets two arrow buttons against the right edge of a number field and turns clicks into steps. A
 * click goes to step(), which starts from the field's text, and on to setPosition(), which limits
 * the value and writes it back.
 */
#include "app/widgets/SpinButtons.h"

#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace kv717app {
namespace {

constexpr int ButtonsWidth = 15;

} // namespace

SpinButtons::SpinButtons(QLineEdit *field, int minimum, int maximum, int position, QWidget *parent)
    : QWidget(parent), m_field(field), m_up(new QToolButton(this)), m_down(new QToolButton(this)),
      m_minimum(minimum), m_maximum(maximum), m_position(std::clamp(position, minimum, maximum))
{
    // Read once, so the field must have its place already. right() is the last pixel inside: left
    // 10 and width 40 give 49, and the buttons start at 50.
    const QRect box = field->geometry();
    setGeometry(box.right() + 1, box.top(), ButtonsWidth, box.height());
    const int half = box.height() / 2;
    m_up->setGeometry(0, 0, ButtonsWidth, half);
    m_down->setGeometry(0, half, ButtonsWidth, box.height() - half);
    for (QToolButton *button : {m_up, m_down}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
    }
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    connect(m_up, &QToolButton::clicked, this, [this] { step(+1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
}

void SpinButtons::setPosition(int value)
{
    m_position = std::clamp(value, m_minimum, m_maximum);
    m_field->setText(QString::number(m_position));
}

void SpinButtons::step(int direction)
{
    // The arrows count on from what the field shows, as typed.
    bool ok = false;
    const int shown = m_field->text().toInt(&ok);
    // Limited before the step too: with a range of 1 to 99, a typed 500 steps down to 98, not to
    // 99.
    setPosition(std::clamp(ok ? shown : m_position, m_minimum, m_maximum) + direction);
}

} // namespace kv717app
