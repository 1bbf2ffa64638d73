#include "app/widgets/PortBox.h"

#include "link/PortName.h"

#include <QAbstractItemView>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace kv717app {
namespace {

constexpr int ComPortItems = 16;
// Room beside the longest name for the list's frame and its scroll bar.
constexpr int PopupMargin = 40;
// The open list grows with its names up to this many average characters; longer
// names (/dev/serial/by-id/usb-maker_model_serial-if00-port0) lose their middle,
// keeping the folder and the part that tells adapters apart.
constexpr int PopupMostCharacters = 60;
// A system port's description, shown beside its name in the open list only: the
// box itself takes the name alone.
constexpr int DescriptionRole = Qt::UserRole + 1;

QString Listed(const QString &name, const QString &description)
{
    return description.isEmpty() ? name : name + QStringLiteral(" — ") + description;
}

class PortItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = Listed(option->text, index.data(DescriptionRole).toString());
    }
};

} // namespace

PortBox::PortBox(QWidget *parent) : QComboBox(parent)
{
    view()->setTextElideMode(Qt::ElideMiddle);
    setItemDelegate(new PortItemDelegate(this));
    // The box is narrow: the whole name it holds is a tool tip away.
    connect(this, &QComboBox::editTextChanged, this, [this](const QString &text) { setToolTip(text); });
}

void PortBox::ListComPorts()
{
    const QSignalBlocker silent(this);
    const QString text = currentText();
    clear();
    for (int n = 1; n <= ComPortItems; ++n)
        addItem(QStringLiteral("COM%1").arg(n));
    setEditText(text);
}

void PortBox::Refill()
{
    ListComPorts();
    const QSignalBlocker silent(this);
    const QString text = currentText();
    // Ports the box lists already (COM1...COM16) get the system's description too.
    for (const kv717::SerialPortEntry &port : m_portSource()) {
        const QString details = port.Details();
        for (const QString &name : {kv717::BoxTextOfPortName(port.systemLocation), port.stableName}) {
            if (name.isEmpty())
                continue;
            int index = findText(name);
            if (index < 0) {
                addItem(name);
                index = count() - 1;
            }
            setItemData(index, details.isEmpty() ? name : name + QLatin1Char('\n') + details, Qt::ToolTipRole);
            setItemData(index, port.description, DescriptionRole);
        }
    }
    setEditText(text);

    int widest = width();
    for (int i = 0; i < count(); ++i)
        widest = qMax(widest, fontMetrics().horizontalAdvance(ListedText(i)) + PopupMargin);
    view()->setMinimumWidth(qMin(widest, fontMetrics().averageCharWidth() * PopupMostCharacters + PopupMargin));
}

QString PortBox::ListedText(int index) const
{
    return Listed(itemText(index), itemData(index, DescriptionRole).toString());
}

void PortBox::SetPortSource(std::function<QList<kv717::SerialPortEntry>()> source) { m_portSource = std::move(source); }

void PortBox::showPopup()
{
    Refill();
    QComboBox::showPopup();
}

} // namespace kv717app
