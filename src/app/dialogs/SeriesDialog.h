#pragma once

// "Сервис" → "Серия...": writes the window's configuration into one device after
// another on the ports chosen, lists each device as it passes and saves the report.
// The window's own image is never touched: the series works on a copy.

#include "model/ObjectCard.h"
#include "series/SeriesReason.h"
#include "series/SeriesRun.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace kv717 {
class Journal;
}

namespace kv717app {

/// What a series writes: the window's configuration when the dialog opened.
struct SeriesSource {
    QString modelId;
    QByteArray image;
    kv717::ObjectCard card;
    QString portBoxText;  ///< the window's port, checked in the list
};

/// Why a port cannot take a series now (the window's own read or write on it);
/// nothing when it can. Another series on it is refused by the series itself.
using PortRefusal = std::function<std::optional<kv717::SeriesReason>(const QString &portName)>;

class SeriesDialog : public QDialog {
    Q_OBJECT
public:
    SeriesDialog(SeriesSource source, kv717::Journal &journal, PortRefusal portRefusal, QWidget *parent = nullptr);
    ~SeriesDialog() override;

    /// What the window holds now: a series started after it changed asks which to write.
    void setWindowSettings(std::function<SeriesSource()> now) { m_windowNow = std::move(now); }
    /// How often the series asks and how long it waits; for tests.
    void setTimings(const kv717::SeriesTimings &timings) { m_timings = timings; }
    bool isRunning() const { return m_run && m_run->isRunning(); }
    /// Ends the series after the running exchanges.
    void stop();

signals:
    void runningChanged(bool running);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    /// Asks whether to stop the running series; when so, stops it and closes once it has ended.
    void AskToStop();
    void AddPort(const QString &text, bool checked);
    void AddTypedPort();
    void BrowseValues();
    void Start();
    /// The plan from the dialog's choices, or why there is none (told in a box).
    std::optional<kv717::SeriesPlan> Plan();
    void Refuse(const QString &text, const QString &detail = {});
    void ShowLine(const QString &port, kv717::SeriesLineState state, const QString &detail);
    void ShowDevice(const kv717::SeriesDevice &device);
    void Finished();
    void SaveReport();
    /// False when the window changed since the dialog opened and the installer cancelled;
    /// takes the window's settings when they are chosen.
    bool SettleSource();
    /// Keeps the checked ports and the values file for the next time the dialog opens.
    void RememberChoices() const;
    void SetRunning(bool running);

    SeriesSource m_source;
    std::function<SeriesSource()> m_windowNow;
    kv717::Journal &m_journal;
    PortRefusal m_portRefusal;
    kv717::SeriesTimings m_timings;
    std::unique_ptr<kv717::SeriesRun> m_run;
    QList<kv717::SeriesDevice> m_devices;  // of the last series, for its report
    bool m_closeWhenDone = false;

    QListWidget *m_ports = nullptr;
    QLineEdit *m_typedPort = nullptr;
    QSpinBox *m_count = nullptr;
    QLineEdit *m_values = nullptr;
    QPushButton *m_browse = nullptr;
    QPushButton *m_add = nullptr;
    QFormLayout *m_lines = nullptr;
    QTableWidget *m_table = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_report = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace kv717app
