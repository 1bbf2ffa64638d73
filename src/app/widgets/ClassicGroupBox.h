#pragma once

#include <QGroupBox>

class QRadioButton;

namespace kv717app {

/// A group box whose frame line runs through the middle of its title, as on a classic
/// desktop: its controls are placed from its top edge, and the usual style draws the
/// frame below the title, right through their first row. Painted by hand rather than
/// by a style sheet, which would slow the start and cut the group off the window's font.
class ClassicGroupBox : public QGroupBox {
public:
    ClassicGroupBox(const QString &title, QWidget *parent);

    /// The width its title needs, frame corners included.
    int TitleWidth() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

/// Draws the button with its indicator close to its text, for view buttons too narrow
/// for the style's usual gap.
void TightenIndicator(QRadioButton *button);

} // namespace kv717app
