// "Сервис" → "Серия...": series dialogs with the window's configuration, none on the
// port of the window's running exchange (the series keep one another off their ports
// themselves); the window does not end under a running one.

#include "app/dialogs/MessageBox.h"
#include "app/dialogs/SeriesDialog.h"
#include "app/shell/Form1.h"
#include "app/widgets/PortBox.h"

#include "link/PortName.h"

#include <QComboBox>

#include <algorithm>

void TForm1::SeriesItemClick()
{
    kv717app::SeriesSource source{m_state.CurrentDevice,
                                  QByteArray(reinterpret_cast<const char *>(m_state.ConfigImage()), m_state.ImageSize),
                                  m_state.Card, PortNameBox->currentText()};
    auto *dialog = new kv717app::SeriesDialog(std::move(source), m_journal,
                                              [this](const QString &port) { return SeriesPortRefusal(port); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowSettings([this] {
        return kv717app::SeriesSource{m_state.CurrentDevice,
                                      QByteArray(reinterpret_cast<const char *>(m_state.ConfigImage()), m_state.ImageSize),
                                      m_state.Card, PortNameBox->currentText()};
    });
    connect(dialog, &kv717app::SeriesDialog::runningChanged, this, [this](bool running) {
        if (!running && m_closeAfterSeries && !SeriesRunning())
            close();
    });
    // Dialogs closed since are gone from the list.
    m_seriesDialogs.removeIf([](const QPointer<kv717app::SeriesDialog> &open) { return open.isNull(); });
    m_seriesDialogs << dialog;
    dialog->show();
}

std::optional<kv717::SeriesReason> TForm1::SeriesPortRefusal(const QString &portName) const
{
    const QString device = kv717::SystemDeviceOf(portName);
    if (m_exchange->isBusy() && kv717::SystemDeviceOf(m_portName) == device)
        return kv717::SeriesReason{kv717::SeriesProblem::PortExchanging, {device}};
    return std::nullopt;
}

bool TForm1::SeriesRunning() const
{
    return std::any_of(m_seriesDialogs.cbegin(), m_seriesDialogs.cend(),
                       [](const QPointer<kv717app::SeriesDialog> &dialog) { return dialog && dialog->isRunning(); });
}

bool TForm1::LetSeriesGo()
{
    if (!SeriesRunning())
        return true;
    if (m_closeAfterSeries)
        return false;
    // A write is never cut: the window ends once every running exchange has ended.
    if (!m_quietClose) {
        const kv717::UserMessage question{QStringLiteral("Идёт серия приборов. Остановить её и выйти?"),
                                          QStringLiteral("Выход"), kv717::MessageIcon::Warning,
                                          QStringLiteral("Прибор, который сейчас записывается, будет записан до конца.")};
        if (kv717app::Ask(this, question, {QStringLiteral("Остановить и выйти"), QStringLiteral("Отмена")}) != 0)
            return false;
    }
    m_closeAfterSeries = true;
    for (const QPointer<kv717app::SeriesDialog> &dialog : m_seriesDialogs) {
        if (dialog)
            dialog->stop();
    }
    return false;
}
