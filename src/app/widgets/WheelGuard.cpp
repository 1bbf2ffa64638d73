#include "app/widgets/WheelGuard.h"

#include <QComboBox>
#include <QEvent>

namespace kv717app {
namespace {

class WheelFilter : public QObject {
public:
    WheelFilter(QObject *parent, const QList<QComboBox *> &never) : QObject(parent), m_never(never) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto *box = static_cast<QComboBox *>(watched);
        const bool reacts = box->hasFocus() && !m_never.contains(box);
        return !reacts;
    }

private:
    QList<QComboBox *> m_never;
};

} // namespace

void GuardWheel(QWidget *root, const QList<QComboBox *> &never)
{
    auto *filter = new WheelFilter(root, never);
    for (QComboBox *box : root->findChildren<QComboBox *>()) {
        // The default wheel focus would hand the box the focus on the very turn that must not edit it.
        box->setFocusPolicy(Qt::StrongFocus);
        box->installEventFilter(filter);
    }
}

} // namespace kv717app
