#pragma once

// "Сервис" → "Найти прибор...": asks the serial ports with read requests (never a
// write) and lists the devices that answered, for the user to pick one.

#include "link/DeviceProber.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace kv717app {

/// The device the user picked: its port and model.
struct FoundDevice {
    QString port;
    QString model;
};

/// The ports the dialog asks: every serial port the system reports, and the port
/// box's device path when it exists and the system does not list it (a simulator).
QStringList PortsToProbe(const QString &boxText);

/// A progress dialog that probes ports once it is shown, with a cancel button, and
/// lists what it found.
class FindDeviceDialog : public QDialog {
    Q_OBJECT
public:
    FindDeviceDialog(const QStringList &ports, const QString &firstModel, QWidget *parent = nullptr);

    /// Starts the probing (exec starts it as well).
    void start();
    /// Probing intervals; for tests.
    void setTimings(const kv717::ProbeTimings &timings) { m_prober.setTimings(timings); }
    /// The device picked, once the dialog was accepted.
    std::optional<FoundDevice> chosen() const;
    /// True while ports are being asked.
    bool isProbing() const { return m_prober.isRunning(); }

    int exec() override;

private:
    void onPortDone(const kv717::ProbeResult &result, int done, int count);
    void onFinished(const QList<kv717::ProbeResult> &results);
    void onCancel();

    kv717::DeviceProber m_prober;
    QStringList m_ports;
    QString m_firstModel;
    QLabel *m_status = nullptr;
    QProgressBar *m_progress = nullptr;
    QListWidget *m_found = nullptr;
    QPushButton *m_choose = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_started = false;
};

} // namespace kv717app
