/*
 * Probes serial ports for a device and lets the user choose among those that answered.
 * PortsToProbe gathers the ports, and exec() starts the prober before it runs the dialog. The
 * prober reports back by signals: each finished port moves the progress on and may add a row, and
 * the end of the search sums up or lists why nothing was found. A found row carries its port and
 * model as item data, which chosen() reads once the dialog was accepted.
 */
#include "app/dialogs/FindDeviceDialog.h"

#include "link/ExchangeTexts.h"
#include "link/PortName.h"
#include "link/SerialPortList.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv717app {
namespace {

// The row's text is only for reading; the port and model themselves are kept under these roles.
constexpr int PortRole = Qt::UserRole;
constexpr int ModelRole = Qt::UserRole + 1;

QString FoundText(const kv717::ProbeResult &result)
{
    QString text = QStringLiteral("%1 — %2").arg(kv717::BoxTextOfPortName(result.port), result.models.join(QStringLiteral(" или ")));
    if (result.version)
        text += QStringLiteral(", версия прибора - %1").arg(*result.version);
    return text;
}

QString WhyNothing(const kv717::ProbeResult &result)
{
    switch (result.outcome) {
    case kv717::ProbeResult::Outcome::NoAnswer:
        return QStringLiteral("нет ответа");
    case kv717::ProbeResult::Outcome::Lost:
        return QStringLiteral("порт отключился");
    case kv717::ProbeResult::Outcome::UnknownKind:
        return QStringLiteral("прибор %1").arg(kv717::exchange::UnknownKindName(result.kind));
    case kv717::ProbeResult::Outcome::NotOpened:
    case kv717::ProbeResult::Outcome::Found:
        break;
    }
    // A port that was not opened is explained by the reason in its result. Found is not expected
    // here, since onFinished asks only when the list is empty.
    return result.reason;
}

} // namespace

QStringList PortsToProbe(const QString &boxText)
{
    QStringList ports;
    for (const kv717::SerialPortEntry &entry : kv717::SerialPortList())
        ports << entry.systemLocation;
    // Only a path that exists: COM names the system has no port for are not asked.
    if (const std::optional<QString> name = kv717::PortNameFromBoxText(boxText)) {
        const QString device = kv717::SystemDeviceOf(*name);
        const QString canonical = QFileInfo(device).canonicalFilePath();
        // Both forms are compared so that no port is probed twice: a link to /dev/ttyUSB0 is left
        // out when /dev/ttyUSB0 is already listed.
        if (!canonical.isEmpty() && !ports.contains(device) && !ports.contains(canonical))
            ports << device;
    }
    return ports;
}

FindDeviceDialog::FindDeviceDialog(const QStringList &ports, const QString &firstModel, QWidget *parent)
    : QDialog(parent), m_ports(ports), m_firstModel(firstModel)
{
    setObjectName(QStringLiteral("FindDeviceDialog"));
    setWindowTitle(QStringLiteral("Поиск прибора"));
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(QStringLiteral("Каждый порт опрашивается запросами чтения; в прибор ничего не записывается."), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("FindStatus"));
    layout->addWidget(m_status);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("FindProgress"));
    // A range of 0 to 0 would turn the bar into an endless busy indicator, so an empty port list
    // still gets a maximum of 1.
    m_progress->setRange(0, int(qMax<qsizetype>(1, ports.size())));
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    m_found = new QListWidget(this);
    m_found->setObjectName(QStringLiteral("FoundList"));
    layout->addWidget(m_found, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_choose = new QPushButton(QStringLiteral("Выбрать"), this);
    m_choose->setObjectName(QStringLiteral("ChooseButton"));
    m_choose->setEnabled(false);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(m_choose);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    resize(460, 300);

    // Connected before start() can run, so no result is missed.
    connect(&m_prober, &kv717::DeviceProber::portDone, this, &FindDeviceDialog::onPortDone);
    connect(&m_prober, &kv717::DeviceProber::finished, this, &FindDeviceDialog::onFinished);
    connect(m_found, &QListWidget::currentRowChanged, this, [this](int row) { m_choose->setEnabled(row >= 0); });
    connect(m_found, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(m_choose, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &FindDeviceDialog::onCancel);
}

void FindDeviceDialog::start()
{
    // A caller may start the search before exec(), which calls this again; the second call must
    // not restart it.
    if (m_started)
        return;
    m_started = true;
    m_status->setText(QStringLiteral("Опрос портов: %1").arg(m_ports.size()));
    m_prober.start(m_ports, m_firstModel);
}

int FindDeviceDialog::exec()
{
    start();
    return QDialog::exec();
}

std::optional<FoundDevice> FindDeviceDialog::chosen() const
{
    const QListWidgetItem *item = m_found->currentItem();
    // A row can be selected when the user cancels, so the dialog's result is checked as well as
    // the row.
    if (result() != Accepted || !item)
        return std::nullopt;
    return FoundDevice{item->data(PortRole).toString(), item->data(ModelRole).toString()};
}

void FindDeviceDialog::onPortDone(const kv717::ProbeResult &result, int done, int count)
{
    m_progress->setValue(done);
    m_status->setText(QStringLiteral("Опрошено портов: %1 из %2").arg(done).arg(count));
    // Ports without a device are explained together in onFinished.
    if (result.outcome != kv717::ProbeResult::Outcome::Found)
        return;
    auto *item = new QListWidgetItem(FoundText(result), m_found);
    item->setData(PortRole, result.port);
    // A version can fit several models; the text names them all, but the choice takes the first.
    // The list must not be empty here.
    item->setData(ModelRole, result.models.first());
    // Only the first find is selected, which also enables the choose button; later finds leave the
    // user's selection alone.
    if (m_found->count() == 1)
        m_found->setCurrentRow(0);
}

void FindDeviceDialog::onFinished(const QList<kv717::ProbeResult> &results)
{
    m_cancel->setText(QStringLiteral("Закрыть"));
    if (m_found->count() > 0) {
        m_status->setText(QStringLiteral("Найдено приборов: %1").arg(m_found->count()));
        return;
    }
    // Why each port gave nothing, so the user knows what to fix.
    QStringList reasons;
    for (const kv717::ProbeResult &result : results)
        reasons << QStringLiteral("%1: %2").arg(kv717::BoxTextOfPortName(result.port), WhyNothing(result));
    m_status->setText(QStringLiteral("Прибор не найден"));
    m_status->setToolTip(reasons.join(QLatin1Char('\n')));
    // The reasons share the list with found devices but carry no port or model.
    m_found->addItems(reasons);
    // Disabled so that a reason cannot be selected or double-clicked as if it were a device.
    m_found->setEnabled(false);
}

void FindDeviceDialog::onCancel()
{
    // The same button closes the dialog after the search, so this also runs when the prober has
    // already finished.
    m_prober.cancel();
    reject();
}

} // namespace kv717app
