#pragma once

// Finds the device on serial ports: each port is asked with read requests only,
// one reply form after another, until a valid reply names the model and version.
// Never a write request; nothing is asked unless a prober is started.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace kv717 {

/// What probing one port found.
struct ProbeResult {
    enum class Outcome {
        Found,      ///< a device answered
        UnknownKind,  ///< a device answered with a kind the catalogue does not know
        NoAnswer,   ///< the port opened, no valid reply to any form
        NotOpened,  ///< the port could not be opened (busy, no access, missing)
        Lost,       ///< the port went away while it was asked
    };
    QString port;
    Outcome outcome = Outcome::NoAnswer;
    /// Found: the models the reply fits, the likeliest first (a transmitter's
    /// reply does not tell the two transmitters apart).
    QStringList models;
    /// Found, UnknownKind: the device's version, when its reply carries one.
    std::optional<int> version;
    /// Found: the settings the reply carries, in the form of models' first.
    QByteArray image;
    /// UnknownKind: the kind byte of the reply.
    int kind = -1;
    /// NotOpened: the system's reason, one line in the window's language.
    QString reason;
    /// NotOpened: the same reason in English, for the command line.
    QString reasonLine;

    /// The result in one English line: the models and version, or why none was found.
    QString Text() const;
};

/// Intervals of the probing in milliseconds.
struct ProbeTimings {
    int answer = 1500;  ///< how long one request waits for its reply, as a read attempt does
    int pause = 100;    ///< between two requests, so a device drops a partial frame
    /// Above 0: each request waits for its own time on the line plus this, and once
    /// its reply has begun for the reply's time plus this, instead of answer, so that
    /// asking every form stays quick.
    int margin = 0;
};

/// One model of each reply form, firstModel first: asking these asks every form.
QStringList ReplyFormModels(const QString &firstModel);

class PortProbe;

/// Probes ports, all at once, each with a read request of every reply form in
/// turn (the given model's form first).
class DeviceProber : public QObject {
    Q_OBJECT
public:
    explicit DeviceProber(QObject *parent = nullptr);
    ~DeviceProber() override;

    void setTimings(const ProbeTimings &timings) { m_timings = timings; }

    /// Starts probing ports; firstModel's reply form is asked first, or alone with
    /// firstFormOnly (is that device still there?). Does nothing while a probing runs.
    void start(const QStringList &ports, const QString &firstModel, bool firstFormOnly = false);
    /// Stops asking and closes every port; finished follows with what was found so far.
    void cancel();
    bool isRunning() const { return !m_probes.empty(); }

signals:
    /// One port is done; done of count ports are done now.
    void portDone(const kv717::ProbeResult &result, int done, int count);
    /// Every port is done (or the probing was cancelled), results in the order of the ports.
    void finished(const QList<kv717::ProbeResult> &results);

private:
    void onPortDone(int index, const ProbeResult &result);
    void Finish();

    ProbeTimings m_timings;
    std::vector<std::unique_ptr<PortProbe>> m_probes;
    QList<std::optional<ProbeResult>> m_results;
    int m_done = 0;
};

} // namespace kv717
