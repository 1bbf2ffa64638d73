#pragma once

#include "journal/Journal.h"
#include "link/ExchangeController.h"
#include "model/ImageSettings.h"
#include "model/ProgramState.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kv717 {

class SerialPort;

/// What a session was asked to do.
enum class SessionKind {
    Read,    ///< take the device's settings into the state
    Write,   ///< read the device, keep what it holds, then write the state's image into it
    Verify,  ///< read the device and compare it with the state's image; the state stays as it is
};

/// Where a session's status texts come from: the read that comes before a write, or the exchange asked for.
enum class SessionStage { ReadBeforeWrite, Exchange };

/// How a session ended.
enum class SessionOutcome {
    Read,         ///< the state holds the device's settings
    Written,      ///< the device echoed the image sent
    Compared,     ///< the device was read; differences compares the state's image with it
    EchoDiffers,  ///< the device echoed something else than was sent; the state holds the echo
    OtherModel,   ///< the device is of another model than the image to be written; nothing was written
    UnknownKind,  ///< the device names a kind the catalogue does not know; nothing was written or kept
    NotKept,      ///< what the device held did not reach the disk (or not in time): nothing was written
    NoAnswer,     ///< no valid reply to the read (the write's request never went out)
    CutWrite,     ///< the write's request went out but no valid echo came back: the device may hold either
    PortFailed,   ///< the port did not open; nothing was sent
};

/// An image a device sent, with where it came from.
struct DeviceImage {
    QString modelId;             ///< the device's model; empty for a kind the catalogue does not know
    QByteArray image;            ///< its settings
    std::optional<int> version;  ///< its version, when its reply carries one
};

/// Everything a session found out.
struct SessionResult {
    SessionKind kind = SessionKind::Read;
    SessionOutcome outcome = SessionOutcome::NoAnswer;
    /// What the device holds now: the image read, or the echo of a write. Empty when nothing came.
    DeviceImage device;
    /// The kind byte of a reply whose kind names no model of the catalogue (-1 otherwise).
    int unknownKind = -1;
    /// What the device held before the write, kept in the journal as "replaced".
    std::optional<DeviceImage> replaced;
    /// What the device echoed after the write, kept as "written".
    std::optional<DeviceImage> written;
    /// The journal's files of those two; empty where none was kept.
    QString replacedEntry;
    QString writtenEntry;
    /// NotKept: why what the device held was not kept.
    std::optional<FileFailure> keepFailure;
    /// Echo differs: the image sent against the echo. Compared: the state's image against the device's.
    ImageComparison differences;
    /// Differing bytes of the echo.
    int differingBytes = 0;
    /// The port went away during the exchange.
    bool portVanished = false;

    /// True for the ends that did what was asked.
    bool Ok() const
    {
        return outcome == SessionOutcome::Read || outcome == SessionOutcome::Written
               || outcome == SessionOutcome::Compared;
    }
};

/// One Read, Write or Verify of the device on a port, from the start to its result,
/// for the window and the command line alike. A Write reads the device first: a
/// device that does not answer validly, names a kind the catalogue does not know or
/// is of another model than the image to be written is not written; what it holds
/// is kept in the journal as "replaced" before anything is sent. Then the write
/// runs and its echo is compared with what was sent. Transmitters LD and LM answer
/// in one form and count as one model here, as the reply cannot tell them apart.
///
/// What the device holds after a Read, a Write or a Verify is kept in the journal
/// ("read", "written"), or handed to the keeper when one is set: the window keeps
/// those with notes of its own and settles its image on them.
class DeviceSession : public QObject {
    Q_OBJECT
public:
    /// Keeps what the device holds after an exchange in the state's place of the journal.
    using Keeper = std::function<void(bool written, const QString &modelId, const QByteArray &image)>;

    /// Works on state, port and journal, which must outlive the session.
    DeviceSession(ProgramState &state, SerialPort &port, Journal &journal, QObject *parent = nullptr);

    /// The exchange the session drives (its timings, its blink, where the line stands).
    ExchangeController &exchange() { return m_exchange; }
    const ExchangeController &exchange() const { return m_exchange; }

    /// Makes keeper receive the device's image after a Read or Write instead of the journal.
    void setKeeper(Keeper keeper) { m_keeper = std::move(keeper); }

    /// A write goes out only if what the device held was kept within ms (0: however
    /// long it takes): later, another device may have been plugged in meanwhile.
    void setKeepLimit(int ms) { m_keepLimitMs = ms; }

    /// True from the start of a session to its result.
    bool isBusy() const { return m_running; }
    /// True once a running Write's request is out (or about to go): the device may hold either.
    bool isWriting() const { return m_running && m_writing; }
    /// The result so far: complete once finished is emitted; while the session runs it
    /// holds what is known (the echo's comparison once it came).
    const SessionResult &result() const { return m_result; }

    /// Starts a session of kind. Returns false when nothing starts: one already runs
    /// or no model is selected. A port that does not open ends it at once with
    /// PortFailed (finished is emitted before start returns). A Verify given other
    /// settings compares the device with them instead of the state's, and keeps what
    /// the device holds under their card: the installer is at the site they describe.
    bool start(SessionKind kind, std::optional<ProgramState> other = std::nullopt);
    /// Starts a Write of a device whose valid reply held came a moment ago on the same
    /// port: it is taken as the read before the write, which saves a question.
    bool startWrite(const DeviceImage &held);

    /// The status bar's text for a status text of stage: the read before a write
    /// names itself in front of each, but its give-up ends it as a Read's does.
    static QString BarText(const QString &text, SessionStage stage);

signals:
    /// A status text of the exchange, as it happens.
    void statusText(const QString &text, kv717::SessionStage stage);
    /// The status bar's colour changes.
    void barColorChanged(kv717::BarColor color);
    /// The session started (true) or ended (false).
    void busyChanged(bool busy);
    /// Bytes handed to the port.
    void frameSent(const QByteArray &bytes);
    /// The device reported another model; the state now holds that model's default image.
    void modelSwitched(int catalogueIndex);
    /// The state's image is about to be replaced by the device's; it still holds the old one.
    void aboutToReplaceImage();
    /// The state's image was replaced by the device's.
    void imageReplaced();
    /// The echo differs from what was sent, in count bytes; comparison names the settings
    /// (sent first, echo second). Emitted before the echo replaces the state's image.
    void echoDiffers(int count, const kv717::ImageComparison &comparison);
    /// The journal could not keep an image; the session goes on.
    void journalFailed(const kv717::FileFailure &failure);
    /// The session ended.
    void finished(const kv717::SessionResult &result);

private:
    void onInspected(const QString &modelId, const QByteArray &image, std::optional<int> version, int kind);
    void onDeviceImage(bool written, const QString &modelId, const QByteArray &image);
    void onUnfinished(bool write, bool portVanished);
    void onExchangeFinished(bool ok);
    void onBusyChanged(bool busy);
    /// Keeps image in the journal as event, with the state's card and the port as its source.
    /// Returns why it could not.
    std::optional<FileFailure> Record(JournalEvent event, const DeviceImage &image);
    /// Ends the session with outcome.
    void End(SessionOutcome outcome);
    /// Starts the write that follows a read before a write.
    void WriteAfterReading();
    /// Readies a session of kind; false when one runs or no model is selected.
    bool Begin(SessionKind kind, std::optional<ProgramState> other);

    ProgramState &m_state;
    SerialPort &m_port;
    Journal &m_journal;
    ExchangeController m_exchange;
    Keeper m_keeper;
    int m_keepLimitMs = 0;

    bool m_running = false;
    bool m_busyShown = false;  ///< busyChanged(true) went out and its end has not
    SessionStage m_stage = SessionStage::Exchange;
    bool m_writing = false;   ///< the write's request is out (or about to go)
    std::optional<SessionOutcome> m_decided;  ///< how the running exchange ends, when its reply settled it
    SessionResult m_result;
    std::optional<ProgramState> m_other;  ///< what a Verify compares with instead of the state
};

} // namespace kv717
