#pragma once

#include <QComboBox>

#include <functional>

namespace kv717app {

/// A drop-down whose dropped list is made and set up the first time it opens. The
/// list is a window of its own that nobody sees before, and making one for every
/// box slowed the start: a plain box makes its list as soon as it is given a font.
class LazyListBox : public QComboBox {
public:
    using ListSetup = std::function<void(QComboBox *box)>;

    LazyListBox(ListSetup setup, QWidget *parent);

    void showPopup() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    bool ListMade() const { return !m_setup; }

    ListSetup m_setup;
};

} // namespace kv717app
