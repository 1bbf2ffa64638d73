// What the window says about the settings it shows around a session's turns: after a
// Read, after a write that may have been cut or whose echo differs, on "Выход" with
// unsaved edits, and at the start after a session that left unsaved settings behind.

#include "WindowFixture.h"

#include "ExchangeTestData.h"
#include "WindowBench.h"

#include "app/desktop/UnsavedFiles.h"
#include "app/dialogs/FileDialogs.h"
#include "journal/Journal.h"
#include "link/ExchangeTexts.h"
#include "link/PortName.h"
#include "model/ImageLayout.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace fixture;
using namespace kv717::test;

namespace {


/// A window on a model, exchanging through a scripted port with shortened timings.
struct Bench : WindowBench {
    MessageCatcher boxes;

    using WindowBench::WindowBench;
    /// Answers the read a Write starts with as a device holding image.
    void answerReadBeforeWrite(const QByteArray &image)
    {
        QVERIFY(port.sent.back().startsWith("\x7E" "R"));
        port.deliver(ReplyOf(ZH8, image, 10, 1));
        QVERIFY(port.sent.back().startsWith("\x7E" "W"));
    }
};

/// Answers the file dialogs from a queue (an empty answer cancels) and keeps what they were asked.
struct Dialogs {
    QStringList answers;
    QList<kv717app::FileDialogRequest> requests;
    Dialogs()
    {
        kv717app::SetFileDialogHook([this](const kv717app::FileDialogRequest &request) {
            requests << request;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }
    ~Dialogs() { kv717app::SetFileDialogHook({}); }
};

/// Answers the questions with fixed choices and keeps what was asked.
struct Questions {
    QList<int> answers;
    QList<kv717::UserMessage> asked;
    QList<QStringList> buttons;
    Questions()
    {
        kv717app::SetQuestionHook([this](const kv717::UserMessage &message, const QStringList &offered) {
            asked << message;
            buttons << offered;
            return answers.isEmpty() ? int(offered.size()) - 1 : answers.takeFirst();
        });
    }
    ~Questions() { kv717app::SetQuestionHook({}); }
};

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

#ifndef Q_OS_WIN
int ModeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}
#endif

QString UnsavedFolder() { return kv717app::UnsavedFiles::DefaultFolders().front(); }

/// The files the window keeps unsaved settings in.
QStringList KeptFiles(const char *pattern = "* unsaved.cf8")
{
    return QDir(UnsavedFolder()).entryList({QString::fromLatin1(pattern)}, QDir::Files);
}

void EmptyDataFolder()
{
    QDir(QFileInfo(kv717::Journal::DefaultFolder()).absolutePath()).removeRecursively();
}

} // namespace

class WindowSessionsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { EmptyDataFolder(); }

    void readShowsTheDeviceNotTheFile_data();
    void readShowsTheDeviceNotTheFile();
    void cutWriteSaysTheDeviceMayHoldEither();
    void echoDiffersOffersTheSettingsSent_data();
    void echoDiffersOffersTheSettingsSent();
    void exitAsksAboutUnsavedEdits_data();
    void exitAsksAboutUnsavedEdits();
    void editsAreKeptForACrash();
    void questionBoxShowsItsDetails();
    void unsavedFilesArePrivateAndExclusive();
};

void WindowSessionsTest::readShowsTheDeviceNotTheFile_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("kind");
    QTest::newRow("the file's model") << ZH8 << 10;
    QTest::newRow("another model") << Q8 << 11;
}

void WindowSessionsTest::readShowsTheDeviceNotTheFile()
{
    QFETCH(QString, device);
    QFETCH(int, kind);
    QTemporaryDir dir;
    const QString sklad = dir.filePath(QStringLiteral("sklad.cf8"));
    kv717::ProgramState saved;
    kv717::LoadDefaultImage(saved, ZH8);
    QVERIFY(!kv717::WriteConfigFile(sklad, saved));
    const QByteArray savedBytes = ReadAll(sklad);

    Bench bench(ZH8);
    Dialogs dialogs;
    dialogs.answers << sklad;
    bench.trigger("N4");
    QCOMPARE(bench.window->windowTitle(), Title + QStringLiteral(" : ") + QDir::toNativeSeparators(sklad));

    QVERIFY(bench.press("ButtonRead"));
    const QByteArray deviceImage = [&] {
        QByteArray image = FactoryImage(device);
        image[17] = char(0x01);
        return image;
    }();
    bench.port.deliver(ReplyOf(device, deviceImage, kind, 7));
    QTRY_VERIFY(bench.idle());

    // The title names the device, with no mark: the device holds what is shown.
    const QString port = kv717::ShownPortName(bench.port.portName());
    QCOMPARE(bench.window->windowTitle(), Title + QStringLiteral(" : %1 на %2 (прочитано из прибора)").arg(device, port));
    QVERIFY(bench.window->State().CurrentFileName.isEmpty());
    const bool switched = device != ZH8;
    QVERIFY2(bench.window->StatusText().startsWith(LongReadDone(7)), qPrintable(bench.window->StatusText()));
    QCOMPARE(bench.window->StatusText().contains(QStringLiteral("Тип прибора сменён: %1 → %2").arg(ZH8, device)), switched);
    const kv717::JournalEntry read = kv717::Journal().Entries().front();
    QCOMPARE(read.event, QStringLiteral("read"));
    QCOMPARE(read.source.contains(QStringLiteral("тип прибора сменён с %1").arg(ZH8)), switched);

    // Save asks, offering the file shown before; a cancelled question writes nothing.
    bench.trigger("N2");
    QCOMPARE(dialogs.requests.size(), 2);
    QCOMPARE(dialogs.requests.back().purpose, kv717app::FileDialogRequest::Purpose::Save);
    QCOMPARE(QDir(dialogs.requests.back().folder), QDir(dir.path()));
    QCOMPARE(dialogs.requests.back().name, QStringLiteral("sklad.cf8"));
    QCOMPARE(ReadAll(sklad), savedBytes);

    // A failed Read leaves the offer as it was.
    QVERIFY(bench.press("ButtonRead"));
    QTRY_VERIFY_WITH_TIMEOUT(bench.idle(), 5000);
    dialogs.answers << sklad;
    bench.trigger("N2");
    QCOMPARE(dialogs.requests.back().name, QStringLiteral("sklad.cf8"));
    QCOMPARE(FileImage(sklad), deviceImage);
    QCOMPARE(bench.window->windowTitle(), Title + QStringLiteral(" : ") + QDir::toNativeSeparators(sklad));
}

void WindowSessionsTest::cutWriteSaysTheDeviceMayHoldEither()
{
    Bench bench(ZH8);
    QVERIFY(bench.press("ButtonWrite"));
    bench.answerReadBeforeWrite(FactoryImage(ZH8));
    // The write request went out; no echo comes back.
    QTRY_VERIFY_WITH_TIMEOUT(bench.idle(), 5000);

    QCOMPARE(bench.window->StatusText(), NoAnswer);
    QCOMPARE(bench.boxes.messages.size(), std::size_t(1));
    const kv717::UserMessage &box = bench.boxes.messages.front();
    QCOMPARE(box.caption, QStringLiteral("Запись не завершена"));
    QCOMPARE(box.text, kv717::exchange::UnfinishedWriteText());
    QCOMPARE(box.icon, kv717::MessageIcon::Warning);
    QVERIFY2(box.detail.contains(QStringLiteral("«Прочитать»"))
                 && box.detail.contains(QStringLiteral("«Сравнить с прибором...»")),
             qPrintable(box.detail));
    // The device has just answered: neither the connection nor its type is to blame.
    QVERIFY(!box.detail.contains(QStringLiteral("соединение")) && !box.detail.contains(QStringLiteral("тип прибора")));
}

void WindowSessionsTest::echoDiffersOffersTheSettingsSent_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("write again") << 0;
    QTest::newRow("close") << 1;
}

void WindowSessionsTest::echoDiffersOffersTheSettingsSent()
{
    QFETCH(int, answer);
    Bench bench(ZH8);
    Questions questions;
    questions.answers << answer;
    QVERIFY(Choose(Find<QComboBox>(bench.window.get(), "FShlfType", 6), QStringLiteral("Пожарный")));
    const QByteArray intended = ImageBytes(*bench.window);

    QVERIFY(bench.press("ButtonWrite"));
    bench.answerReadBeforeWrite(FactoryImage(ZH8));
    QByteArray echo = intended;
    echo[kv717::layout::AlarmTxCount] = char(echo[kv717::layout::AlarmTxCount] ^ 0x03);
    bench.port.deliver(ReplyOf(ZH8, echo, 10, 1));

    QCOMPARE(questions.asked.size(), 1);
    QCOMPARE(questions.asked.front().text, kv717::exchange::WriteErrorsMessage(1).text);
    QVERIFY(questions.asked.front().detailedText.contains(QStringLiteral("Радиоканал")));
    QCOMPARE(questions.buttons.front(), (QStringList{QStringLiteral("Записать снова"), QStringLiteral("Закрыть")}));
    // The settings sent are in the journal too, and the box says so.
    QVERIFY(questions.asked.front().detail.contains(QStringLiteral("«unsaved»")));
    const QList<kv717::JournalEntry> entries = kv717::Journal().Entries();
    const auto unsaved = std::find_if(entries.cbegin(), entries.cend(),
                                      [](const kv717::JournalEntry &e) { return e.event == QLatin1String("unsaved"); });
    QVERIFY(unsaved != entries.cend());
    QCOMPARE(FileImage(unsaved->path), intended);

    if (answer == 1) {
        QTRY_VERIFY(bench.idle());
        QCOMPARE(ImageBytes(*bench.window), echo);
        QCOMPARE(bench.port.sent.size(), 2);
        return;
    }
    // The window shows the settings sent again and reads the device before writing them.
    QTRY_COMPARE(bench.port.sent.size(), 3);
    QCOMPARE(ImageBytes(*bench.window), intended);
    bench.answerReadBeforeWrite(echo);
    QCOMPARE(bench.port.sent.back().mid(2, 23), intended);
    bench.port.deliver(ReplyOf(ZH8, intended, 10, 1));
    QTRY_VERIFY(bench.idle());
    QCOMPARE(bench.window->StatusText(), WriteDone);
    QCOMPARE(ImageBytes(*bench.window), intended);
    QCOMPARE(questions.asked.size(), 1);
}

void WindowSessionsTest::exitAsksAboutUnsavedEdits_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<QString>("way");     // "Выход" or Ctrl+Q
    QTest::addColumn<int>("answer");      // to "Сохранить изменения?"
    QTest::addColumn<QString>("saveAs");  // the file dialog's answer
    QTest::addColumn<bool>("closed");

    QTest::newRow("nothing edited") << false << "button" << -1 << "" << true;
    QTest::newRow("save") << true << "button" << 0 << "kept.cf8" << true;
    QTest::newRow("save, no name given") << true << "keys" << 0 << "" << false;
    QTest::newRow("do not save") << true << "keys" << 1 << "" << true;
    QTest::newRow("cancel") << true << "button" << 2 << "" << false;
}

void WindowSessionsTest::exitAsksAboutUnsavedEdits()
{
    QFETCH(bool, edited);
    QFETCH(QString, way);
    QFETCH(int, answer);
    QFETCH(QString, saveAs);
    QFETCH(bool, closed);
    QTemporaryDir dir;
    Questions questions;
    if (answer >= 0)
        questions.answers << answer;
    Dialogs dialogs;
    if (!saveAs.isEmpty())
        dialogs.answers << dir.filePath(saveAs);

    Bench bench(ZH8);
    bench.window->show();
    QVERIFY(QTest::qWaitForWindowActive(bench.window.get()));
    if (edited)
        QVERIFY(Choose(Find<QComboBox>(bench.window.get(), "FShlfType", 6), QStringLiteral("Пожарный")));
    const QByteArray image = ImageBytes(*bench.window);
    if (way == QLatin1String("keys"))
        QTest::keyClick(bench.window.get(), Qt::Key_Q, Qt::ControlModifier);
    else
        QVERIFY(bench.press("BtnClose"));

    QCOMPARE(questions.asked.size(), answer >= 0 ? 1 : 0);
    if (answer >= 0) {
        QCOMPARE(questions.asked.front().text, QStringLiteral("Сохранить изменения?"));
        QCOMPARE(questions.buttons.front(),
                 (QStringList{QStringLiteral("Сохранить"), QStringLiteral("Не сохранять"), QStringLiteral("Отмена")}));
    }
    QCOMPARE(!bench.window->isVisible(), closed);
    if (!saveAs.isEmpty())
        QCOMPARE(FileImage(dir.filePath(saveAs)), image);
    const QList<kv717::JournalEntry> entries = kv717::Journal().Entries();
    const bool leftUnsaved = answer == 1;
    QCOMPARE(!entries.isEmpty() && entries.front().event == QLatin1String("unsaved"), leftUnsaved);
    bench.window.reset();

    // The next start offers back what was let go, once.
    auto next = StartWindow({{QStringLiteral("devicetype"), Q8}});
    auto *restore = Find<QPushButton>(next.get(), "RestoreButton");
    QCOMPARE(!restore->isHidden(), leftUnsaved);
    if (!leftUnsaved)
        return;
    QVERIFY2(next->StatusText().startsWith(QStringLiteral("Прошлый сеанс закончился с несохранёнными настройками")),
             qPrintable(next->StatusText()));
    QVERIFY(Find<QPushButton>(StartWindow().get(), "RestoreButton")->isHidden());
    // The button goes with the text that explains it.
    next->SetStatusText(QStringLiteral("Порт открыт"));
    QVERIFY(restore->isHidden());
    next->SetStatusText(QString());
    QVERIFY(restore->isHidden());
    restore->show();
    QVERIFY(Click(restore));
    QCOMPARE(next->State().CurrentDevice, ZH8);
    QCOMPARE(ImageBytes(*next), image);
    QCOMPARE(next->windowTitle(), Title + QStringLiteral(" : без имени*"));
    QVERIFY(restore->isHidden());
    QCOMPARE(KeptFiles("* offered.cf8"), QStringList());
}

void WindowSessionsTest::editsAreKeptForACrash()
{
    auto window = StartWindow({{QStringLiteral("devicetype"), ZH8}});
    auto *type = Find<QComboBox>(window.get(), "FShlfType", 6);
    const QString factoryType = type->currentText();
    QVERIFY(Choose(type, QStringLiteral("Пожарный")));
    // Shortly after the edit a file holds it, which a crash would leave behind.
    QTRY_COMPARE_WITH_TIMEOUT(KeptFiles().size(), 1, 5000);
    const QString kept = QDir(UnsavedFolder()).filePath(KeptFiles().front());
    QTRY_COMPARE(FileImage(kept), ImageBytes(*window));
    // A window started meanwhile does not offer the settings of one still running.
    QVERIFY(Find<QPushButton>(StartWindow().get(), "RestoreButton")->isHidden());
    QVERIFY(QFile::exists(kept));
    // Back to the settled settings: nothing is left to keep.
    QVERIFY(Choose(type, factoryType));
    QVERIFY(!QFile::exists(kept));
}

void WindowSessionsTest::questionBoxShowsItsDetails()
{
    // The echo-differs box lists the settings in its details, also now that it asks.
    kv717::UserMessage message = kv717::exchange::WriteErrorsMessage(2);
    message.detailedText = QStringLiteral("Отправлено → ответ прибора:\nРадиоканал: период: 10 → 12");
    QString shown;
    // The box is modal: it is answered from the event loop it runs, once it is there.
    std::function<void()> answer = [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(20, this, answer);
            return;
        }
        shown = box->detailedText();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == QStringLiteral("Записать снова")) {
                button->click();
                return;
            }
        }
    };
    QTimer::singleShot(0, this, answer);
    QCOMPARE(kv717app::Ask(nullptr, message, {QStringLiteral("Записать снова"), QStringLiteral("Закрыть")}), 0);
    QCOMPARE(shown, message.detailedText);
}

void WindowSessionsTest::unsavedFilesArePrivateAndExclusive()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("unsaved"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7755)));
    kv717app::UnsavedFiles first({folder});
    kv717app::UnsavedFiles second({folder});
    // Two windows in the same second: each its own file, none replacing the other.
    QCOMPARE(first.Keep("first"), std::nullopt);
    QCOMPARE(second.Keep("second"), std::nullopt);
    QVERIFY(first.fileName() != second.fileName());
    QCOMPARE(ReadAll(first.fileName()), QByteArray("first"));
    QCOMPARE(ReadAll(second.fileName()), QByteArray("second"));
#ifndef Q_OS_WIN
    // Windows keeps them the user's by the data folder's access list, which these bits do not show.
    QCOMPARE(ModeOf(folder), 0700);
    QCOMPARE(ModeOf(first.fileName()), 0600);
    QCOMPARE(ModeOf(second.fileName()), 0600);
#endif
    QCOMPARE(first.Keep("first, again"), std::nullopt);
    QCOMPARE(ReadAll(first.fileName()), QByteArray("first, again"));

    // Nothing is offered while both windows live; the one that ends is offered once.
    kv717app::UnsavedFiles next({folder});
    QCOMPARE(next.ClaimLeftBehind(), QString());
    const QString firstName = first.fileName();
    first.Leave();
    const QString offered = next.ClaimLeftBehind();
    QVERIFY2(offered.endsWith(QStringLiteral(" offered.cf8")), qPrintable(offered));
    QCOMPARE(ReadAll(offered), QByteArray("first, again"));
    QVERIFY(!QFile::exists(firstName));
    QCOMPARE(next.ClaimLeftBehind(), QString());
    const QString secondName = second.fileName();
    second.Drop();
    QVERIFY(!QFile::exists(secondName));

#ifndef Q_OS_WIN
    // A folder that is a link is not followed: the next folder takes the file.
    // (QFile::link makes a shortcut on Windows, which is no folder anyway.)
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkdir(elsewhere));
    const QString linked = dir.filePath(QStringLiteral("linked"));
    QVERIFY(QFile::link(elsewhere, linked));
    const QString fallback = dir.filePath(QStringLiteral("fallback"));
    kv717app::UnsavedFiles redirected({linked, fallback});
    QCOMPARE(redirected.Keep("kept"), std::nullopt);
    QCOMPARE(QFileInfo(redirected.fileName()).absolutePath(), fallback);
    QVERIFY(QDir(elsewhere).isEmpty());
    QCOMPARE(ModeOf(fallback), 0700);
#endif
}

QTEST_MAIN(WindowSessionsTest)
#include "tst_window_sessions.moc"
