#pragma once

#include "model/ImageSettings.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <optional>

namespace kv717 {

struct DeviceModel;
struct ProgramState;
class SerialPort;

/// Colour of the status bar as the exchange drives it; the window maps it to a real colour.
enum class BarColor {
    Normal,
    Red,    ///< RGB 255, 0, 0
    Green,  ///< RGB 0, 128, 0
};

/// Intervals of the exchange's timers in milliseconds.
struct ExchangeTimings {
    int writeAttempt = 3000;  ///< one write transmission waits this long for its reply
    int readAttempt = 1500;   ///< one read transmission waits this long for its reply
    int collect = 600;        ///< collection window opened by the first bytes of a reply
    int blinkStep = 400;      ///< one step of the status bar blink
    int readRetransmissions = 2;   ///< transmissions of a read after the first before it gives up
    /// Transmissions of a write after the first. A series sends each write once: a
    /// device unplugged in the middle of its write must not pass its retransmission on
    /// to the next device plugged into the same port.
    int writeRetransmissions = 2;
};

/// Carries one Read or Write from the button press to its result: opens the port,
/// sends the request, collects and checks the reply, retransmits up to three
/// transmissions in all, and applies the result to the program state. It does no
/// widget work; the window and the command line act on its signals.
///
/// Each exchange keeps its own facts from the moment it starts: the request bytes
/// (every retransmission sends exactly these), whether it is a write, the model
/// whose reply form and size judge the reply, and for a write the image sent,
/// which the echo is verified against. Edits, file commands or a model change in
/// the window while an exchange runs therefore change neither.
///
/// Replies carry nothing that names their request. A device slower than an
/// attempt answers the first transmission while the second is out, and the
/// reply to the second still comes after the exchange has ended. So a reply
/// accepted after retransmissions leaves the line unsettled for as long as
/// the device took, counted from the last transmission; the next exchange
/// sends nothing before then and throws away what arrives meanwhile, so a
/// write's echo is always a reply to the write.
class ExchangeController : public QObject {
    Q_OBJECT
public:
    /// Where the exchange stands: no exchange, waiting for a reply, collecting one.
    enum class Phase { Idle, Waiting, Collecting };

    /// Works on state and port, which must outlive the controller.
    ExchangeController(ProgramState &state, SerialPort &port, QObject *parent = nullptr);

    /// Replaces the timer intervals; takes effect from the next exchange or blink.
    void setTimings(const ExchangeTimings &timings);
    /// The intervals in force.
    const ExchangeTimings &timings() const { return m_timings; }

    /// Where the current exchange stands.
    Phase phase() const;
    /// True while an exchange runs (Read, Write and the port choice are disabled then),
    /// that is while it waits for the line to settle or its attempts are timed.
    bool isBusy() const { return m_attemptTimer.isActive() || m_settleTimer.isActive(); }
    /// Until when replies to requests sent by an earlier exchange may still arrive;
    /// expired when none can.
    QDeadlineTimer lineSettles() const { return m_lineSettles; }
    /// Takes over when the line settles from the exchange another controller ran on the same port.
    void setLineSettles(QDeadlineTimer deadline) { m_lineSettles = deadline; }
    /// The version the last valid reply carried; empty for replies that carry none.
    std::optional<int> deviceVersion() const { return m_version; }
    /// The colour the status bar shows now.
    BarColor barColor() const { return m_barColor; }
    /// True while a status bar blink runs.
    bool isBlinking() const { return m_indTimer.isActive(); }

public slots:
    /// Starts a Read (write false) or a Write of ConfigImage. Returns false when
    /// nothing starts: the port does not open (portOpenFailed is emitted and
    /// nothing else changes), an exchange already runs, or no model is selected.
    bool SendData(bool write);
    /// The next write does not take a reply carrying held (what the device answered to
    /// the read before it) for its echo when held is not what it sends: a device late
    /// to answer the read sends exactly that after the write has gone out.
    void setHeldImage(const QByteArray &held) { m_held = held; }
    /// Starts a read that changes nothing in the program state: the frames,
    /// attempts, timings, status texts and blink of a Read, but no model switch and
    /// no image replacement. A reply of any model's form counts. Ends with
    /// inspected on a valid reply, gaveUp otherwise, then finished. Returns false
    /// as SendData does.
    bool Inspect();
    /// Ends a running blink at once, showing the colour it started from.
    void StopBlink();
    /// Receive path: appends bytes to the collection; RxBuffer keeps at most its
    /// size, and a collection that had to drop bytes never passes the check.
    void CommPortDriver1ReceiveData(const QByteArray &bytes);
    /// One attempt has run out: send the request again or give up; while a reply
    /// is being collected, that waits until its window has judged it.
    void AttemptTimerTimer();
    /// Reply handling: checks the collection and applies a valid reply.
    void RxTimerTimer();
    /// Shows colour on the status bar for count blink steps in all, alternating
    /// with the colour the bar had when the blink started.
    void StartBlink(kv717::BarColor color, int count);
    /// One step of the status bar blink.
    void IndTimerTimer();

signals:
    /// The status bar's text changes.
    void statusText(const QString &text);
    /// The status bar's colour changes.
    void barColorChanged(kv717::BarColor color);
    /// An exchange started (true) or ended (false).
    void busyChanged(bool busy);
    /// The port could not be opened; the exchange did not start (see exchange::PortOpenFailedMessage).
    void portOpenFailed();
    /// Bytes handed to the port: the request and each retransmission.
    void frameSent(const QByteArray &bytes);
    /// The device reported another model; CurrentDevice, ImageSize and ConfigImage
    /// now hold that model's default image. The window reshapes for the model at
    /// this catalogue position and stores it as the chosen model.
    void modelSwitched(int catalogueIndex);
    /// ConfigImage is about to be replaced as a whole by a read or an adopted echo
    /// (and by the default image of a model the device reports); it still holds the
    /// window's image.
    void aboutToReplaceImage();
    /// ConfigImage was replaced by the device's settings; the controls need a refresh.
    void imageReplaced();
    /// What the device holds now, under the device's model: the image read
    /// (written false) or the echo of a write (written true).
    void deviceImage(bool written, const QString &modelId, const QByteArray &image);
    /// A read succeeded; version is empty for devices whose reply carries none.
    void readDone(std::optional<int> version);
    /// A write was answered: count image bytes of the echo differ from the image
    /// sent, and comparison names the settings (the image sent first, the echo
    /// second). Emitted before a differing echo is adopted, so a connected slot can
    /// show exchange::WriteErrorsMessage first.
    void writeVerified(int count, const kv717::ImageComparison &comparison);
    /// An Inspect was answered: the device's model as its reply names it (for a
    /// reply form that names none, the selected model when the reply has its form;
    /// empty for a kind the catalogue does not know), the device's image, its
    /// version (empty for replies that carry none) and the kind byte of a reply
    /// whose kind names the model (-1 otherwise).
    void inspected(const QString &modelId, const QByteArray &image, std::optional<int> version, int kind);
    /// No valid reply to any transmission, or the port went away.
    void gaveUp();
    /// The exchange ended unfinished (before gaveUp): write tells whether it was a
    /// Write, which the device may then hold or not; portVanished that the port went away.
    void unfinished(bool write, bool portVanished);
    /// The exchange ended: ok for a read or a write whose echo matched.
    void finished(bool ok);

private:
    void onPortLost();
    void Attempt();
    /// True for a reply to a write that carries the image held before it, not the one sent.
    bool LateReadReply(const QByteArray &reply) const;
    bool HoldsValidReply() const;
    void GiveUp(bool portVanished = false);
    void ResetCollection();
    bool Start(bool write, bool inspect);
    void ApplyReply(const QByteArray &reply);
    void ApplyRead(const QByteArray &reply, const char *image, const DeviceModel &device);
    void ApplyEcho(const char *echo, const DeviceModel &device);
    void ApplyInspection(const QByteArray &reply);
    /// The model whose reply form and size the collection has, when it is a valid
    /// reply: the exchange's model, or for an Inspect any model of the catalogue.
    const DeviceModel *ReplyModel() const;
    /// The model a reply in the form of model form names by its kind byte.
    static const DeviceModel &NamedModel(const QByteArray &reply, const DeviceModel &form);
    const DeviceModel &ReportedModel(const QByteArray &reply) const;
    void SelectModel(const DeviceModel &model);
    void SetBarColor(BarColor color);
    void EndExchange();
    int AttemptInterval() const;
    void Transmit();
    void NoteSettling();

    ProgramState &m_state;
    SerialPort &m_port;
    ExchangeTimings m_timings;

    QTimer m_attemptTimer;
    QTimer m_rxTimer;
    QTimer m_indTimer;
    QTimer m_settleTimer;  ///< holds the first transmission until the line has settled

    int AttemptCount = 0;
    bool m_attemptDue = false;  ///< an attempt ran out while a reply was being collected
    bool m_rxOverflow = false;

    // The exchange's own facts, fixed by SendData.
    QByteArray m_request;
    QByteArray m_held;  // see setHeldImage; for the next write only
    bool m_write = false;
    bool m_inspect = false;
    const DeviceModel *m_model = nullptr;
    std::optional<int> m_version;

    // When the exchange's transmissions went out and its collection began, on m_clock.
    QElapsedTimer m_clock;
    qint64 m_firstSentAt = 0;
    qint64 m_lastSentAt = 0;
    qint64 m_collectionBeganAt = 0;
    QDeadlineTimer m_lineSettles{0};

    BarColor m_barColor = BarColor::Normal;
    BarColor BlinkColor = BarColor::Normal;
    BarColor SavedColor = BarColor::Normal;
    int BlinkCount = 0;
};

} // namespace kv717
