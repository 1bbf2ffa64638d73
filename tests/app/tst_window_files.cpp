// Open, Save and Save as from the menu, the file named on the command line, and the loop
// list report, with the dialogs and the desktop answered by the test.

#include "WindowFixture.h"

#ifndef Q_OS_WIN
#include "../platform/FileSizeLimit.h"
#endif

#include "app/desktop/DesktopOpen.h"
#include "app/desktop/ReportPlaces.h"
#include "app/desktop/UnsavedFiles.h"
#include "app/dialogs/CompareDialog.h"
#include "app/dialogs/FileDialogs.h"
#include "documents/ConfigFile.h"
#include "documents/Cp1251.h"
#include "documents/ShlfList.h"
#include "journal/Journal.h"
#include "model/ObjectCard.h"
#include "model/Settings.h"
#include "platform/SystemUser.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QTreeView>
#include <QCoreApplication>
#include <QDir>
#include <QWindow>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace fixture;
using Purpose = kv717app::FileDialogRequest::Purpose;

namespace {

// These constants are compared with the window's texts as whole strings, so a change of wording,
// case or line break in the program has to be made here too. FilePathSetting is the key under
// which the window keeps the folder of its file dialogs.
const QString Opened = QStringLiteral("Файл открыт");
const QString Saved = QStringLiteral("Файл сохранен");
const QString FilePathSetting = QStringLiteral("filepath");
const QString Filter = QStringLiteral("Файлы конфигурации панели (*.cf8)");
const QString CannotOpen = QStringLiteral("Невозможно окрыть файл.\r\nВозможно несоответствие версии или повреждение");

/// Answers the file dialogs with queued paths (an empty queue cancels) and keeps what was asked.
class DialogAnswers {
public:
    // The hook keeps a pointer to this object, which is why copying is deleted and why the object
    // must be alive whenever a dialog can open. Paths are handed out in the order given: with two
    // queued, the first dialog gets the first, the second gets the second, and a third gets an
    // empty name, which counts as cancelled.
    explicit DialogAnswers(QStringList queued = {}) : answers(std::move(queued))
    {
        kv717app::SetFileDialogHook([this](const kv717app::FileDialogRequest &request) {
            // The request is kept before the answer is looked up, so a cancelled dialog is counted
            // as well. Tests use the size of this list to tell that a dialog was or was not shown.
            requests.push_back(request);
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }
    // An empty hook is set, not the one that was there before. Two of these objects alive at once
    // would therefore end with no hook as soon as one of them goes.
    ~DialogAnswers() { kv717app::SetFileDialogHook({}); }
    DialogAnswers(const DialogAnswers &) = delete;
    DialogAnswers &operator=(const DialogAnswers &) = delete;

    // Public so that a test can queue further paths between two actions.
    QStringList answers;
    std::vector<kv717app::FileDialogRequest> requests;
};

/// Answers the window's questions with queued button indexes (an empty queue cancels)
/// and keeps what was asked.
class Questions {
public:
    // One question as the window put it: the message together with its buttons in the order shown.
    // An answer is an index into these buttons, so the same number means different things for
    // different questions.
    struct Asked {
        kv717::UserMessage message;
        QStringList buttons;
    };
    Questions()
    {
        kv717app::SetQuestionHook([this](const kv717::UserMessage &message, const QStringList &buttons) {
            asked.push_back({message, buttons});
            // With no answer queued the last button is taken, which in the window's own questions
            // is the one that changes nothing. For "Сохранить", "Не сохранять", "Отмена" that is 3
            // - 1 = 2, and for "Заменить без копии", "Отмена" it is 1.
            return answers.isEmpty() ? int(buttons.size()) - 1 : answers.takeFirst();
        });
    }
    ~Questions() { kv717app::SetQuestionHook({}); }
    Questions(const Questions &) = delete;
    Questions &operator=(const Questions &) = delete;

    // Consumed from the front, one for each question. An answer queued for a question that is not
    // asked stays here and does no harm, which the tests with and without edits rely on.
    QList<int> answers;
    std::vector<Asked> asked;
};

/// Keeps the files the window asks the desktop to open.
class DesktopCatcher {
public:
    DesktopCatcher()
    {
        // As with the dialogs, the hook points to this object and is taken away by the destructor,
        // so no report reaches the real desktop while the object lives.
        kv717app::SetDesktopOpenHook([this](const QString &fileName) {
            opened << fileName;
            // An empty string tells the window that the file was shown. Any other text is the
            // reason it was not, as loopListNotShownOffersItsFolder returns it.
            return QString();
        });
    }
    ~DesktopCatcher() { kv717app::SetDesktopOpenHook({}); }
    DesktopCatcher(const DesktopCatcher &) = delete;
    DesktopCatcher &operator=(const DesktopCatcher &) = delete;

    QStringList opened;
};

/// A model's factory image with the alarm transmission count (image byte 0) changed,
/// so that a load shows in the controls.
kv717::ProgramState MarkedState(const QString &id, quint8 alarmTxCount)
{
    kv717::ProgramState state;
    kv717::LoadDefaultImage(state, id);
    // Set after the factory image is loaded, so that the mark is not overwritten by it.
    state.Image(kv717::layout::AlarmTxCount) = alarmTxCount;
    return state;
}

QByteArray ImageOf(const kv717::ProgramState &state)
{
    // The length is the model's own ImageSize, so images of different models differ in length as
    // well as in content. The bytes are copied, so the result stays valid after the state is gone,
    // as FactoryImage needs when it returns the image of a local state.
    return QByteArray(reinterpret_cast<const char *>(state.ConfigImage()), state.ImageSize);
}

void WriteBytes(const QString &fileName, const QByteArray &bytes)
{
    // The file is opened without the Text flag, so the bytes land on disk unchanged on each
    // platform, and an existing file is truncated. It is closed, and so flushed, when the function
    // returns and before the window reads it.
    QFile file(fileName);
    // The test macros return from this helper alone. A failure is recorded against the running
    // test, but the code after the call still runs.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadBytes(const QString &fileName)
{
    QFile file(fileName);
    // A file that cannot be opened gives the same result as an empty one. Comparisons with bytes
    // known not to be empty therefore fail for a missing file too.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The form in which the window stores and passes folders: native separators and a closing one.
// "/tmp/x" becomes "/tmp/x/" on Linux, and "C:/x" becomes "C:\x\" on Windows.
QString FolderSetting(const QString &folder) { return QDir::toNativeSeparators(folder + QLatin1Char('/')); }

// The title names the file with native separators, while CurrentFileName keeps the path as it was
// given. Tests therefore compare the two separately. The star for unsaved edits is not part of
// this text and is added where it is expected.
QString TitleFor(const QString &fileName) { return Title + QStringLiteral(" : ") + QDir::toNativeSeparators(fileName); }

// Actions are found by object name, not by their text. The tests look at the outcome right after
// this call, so the hooks that answer dialogs and questions have to be in place before it.
void Trigger(TForm1 &window, const char *action) { Find<QAction>(&window, QString::fromLatin1(action))->trigger(); }

/// A model's factory image.
QByteArray FactoryImage(const char *id)
{
    // The state is local, and ImageOf copies the bytes out before it goes.
    kv717::ProgramState state;
    kv717::LoadDefaultImage(state, QString::fromLatin1(id));
    return ImageOf(state);
}

/// The whole content of a file; empty when it cannot be read.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The messages as caption and text, in the order shown.
QStringList Shown(const MessageCatcher &catcher)
{
    QStringList shown;
    // Icon and detail are left out of these strings, so tests that care about them look into the
    // catcher's messages directly. An error box reads, for example, "Ошибка|Неверный формат
    // файла".
    for (const kv717::UserMessage &message : catcher.messages)
        shown << message.caption + QLatin1Char('|') + message.text;
    return shown;
}

} // namespace

// Qt Test finds the tests among the private slots. For a test with a twin ending in _data it calls
// the twin first and then runs the test once for each row. init runs before each of these runs, so
// rows share no files, and cleanupTestCase runs once at the end. A new test has to be declared
// here as a slot or it is not run.
class WindowFilesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanupTestCase();

    void openFile_data();
    void openFile();
    void failedOpenChangesNothing_data();
    void failedOpenChangesNothing();
    void dialogsAskForConfigurationFiles();
    void cancelledDialogChangesNothing_data();
    void cancelledDialogChangesNothing();
    void rememberedFolder();
    void firstFolderIsNoProgramFolder();
    void saveAsNames_data();
    void saveAsNames();
    void savedFileHoldsKnownBytes();
    void saveWritesCurrentFileWithoutDialog();
    void failedSaveAsChangesNothing();
    void failedSaveKeepsExistingFile();
    void commandLineOpen_data();
    void commandLineOpen();
    void commandLineRelativePathStaysRelative();
    void loopListReport_data();
    void loopListReport();
    void loopListReportIsReplaced();
    void loopListFallsBackToDataFolder();
    void loopListWrittenNowhere();
    void loopListNotShownOffersItsFolder();
    void loopListSavedAs_data();
    void loopListSavedAs();
    void compareWithFile_data();
    void compareWithFile();
    void openDialogOffersJournal();
    void openDialogShowsJournalNewestFirst();
    void saveKeepsOverwrittenFileInJournal();
    void replacedEditsAreJournalled_data();
    void replacedEditsAreJournalled();
    void unwritableJournalAsksBeforeTheOnlyCopyGoes();
    void saveAsOverAFileThatIsNoConfigurationAsks();
    void titleMarksUnsavedEdits();
    void saveAsksWhenTheFileIsNoLongerShown_data();
    void saveAsksWhenTheFileIsNoLongerShown();
    void loopListThatCannotBeShown_data();
    void loopListThatCannotBeShown();
    void openDialogNamesTheJournal();
    void saveIntoJournalRefused_data();
    void saveIntoJournalRefused();

private:
    // Joins the name to the test's own folder without looking whether such a file exists. Valid
    // once init has made the folder.
    QString Path(const QString &name) const { return m_dir->filePath(name); }
    /// False under Wine, which keeps no NTFS owners: the program's folder is nobody's
    /// there, so the loop list rightly goes to the data folder instead.
    bool ProgramFolderOwnerTold() const
    {
#ifdef Q_OS_WIN
        // Asked about the folder that init created, before a test that expects the report beside
        // the program. When it is false those tests are skipped, since the report would be written
        // elsewhere.
        return kv717::UsersOwnAlone(Path(QStringLiteral("program")));
#else
        return true;
#endif
    }

    // The folder of the current run. Replacing the pointer in init deletes the previous
    // QTemporaryDir, which removes its folder with the files in it, so nothing may still stand in
    // that folder by then.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void WindowFilesTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("program")));
    kv717app::SetProgramFolder(Path(QStringLiteral("program")));
    // Each test starts with an empty journal, and no settings an earlier window left.
    const QString journal = kv717::Journal::DefaultFolder();
    // The journal's place can hold a plain file instead of a folder, left by
    // unwritableJournalAsksBeforeTheOnlyCopyGoes. This line removes that one, and the next removes
    // a real folder with its entries. The results are not checked, since usually at most one of
    // them has something to remove.
    QFile::remove(journal);
    QDir(journal).removeRecursively();
    QDir(kv717app::UnsavedFiles::DefaultFolders().front()).removeRecursively();
}

void WindowFilesTest::cleanupTestCase()
{
    // No test wrote the report into the build folder, where the test program lives.
    kv717app::SetProgramFolder({});
    // init and the tests that move the program folder keep it under the temporary folder, so a
    // report found here means that the window used the executable's own folder instead.
    QVERIFY(!QFile::exists(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Shlf.txt"))));
}

void WindowFilesTest::openFile_data()
{
    // Values in a row follow in the order of these columns, and the test fetches them by these
    // names and types. A column added here needs a value in each row and a QFETCH in openFile.
    QTest::addColumn<QString>("fileModel");
    QTest::addColumn<QString>("pageAfter");
    QTest::addColumn<bool>("partitionsPageShown");

    // The window starts as KV717ZH8 with its partitions page in front.
    QTest::newRow("same model: not shaped again") << "KV717ZH8" << "PageRazd" << true;
    // Opening a file of another model shapes the window for it: the partitions page disappears and
    // the page named here comes to the front. In the first row the model stays the same, so the
    // page the user was on must stay too.
    QTest::newRow("another 8-loop model") << "KV717Q8" << "PageShlf" << false;
    QTest::newRow("a transmitter") << "KV717LD" << "PageRadio" << false;
    QTest::newRow("the panel") << "KV717ZC8" << "PageShlf" << false;
}

void WindowFilesTest::openFile()
{
    QFETCH(QString, fileModel);
    QFETCH(QString, pageAfter);
    QFETCH(bool, partitionsPageShown);

    // The count of 3 is looked for again in the AlarmTxQuant field below, which proves that the
    // controls were filled from the file and not just the state.
    const kv717::ProgramState fileState = MarkedState(fileModel, 3);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("configs")));
    // A folder of its own, so that the remembered folder can be told from the temporary one, and a
    // blank in the name to see that the path comes through whole.
    const QString fileName = Path(QStringLiteral("configs/object 12.cf8"));
    WriteBytes(fileName, kv717::ConfigFileBytes(fileState));

    // The model is passed as the stored setting. It is checked again at the end: opening a file
    // changes the model shown, but not the one remembered for the next start.
    auto window = StartWindow({{QStringLiteral("devicetype"), QStringLiteral("KV717ZH8")}});
    auto *pages = Find<QTabWidget>(window.get(), "PageMain");
    // The partitions page is brought to the front by hand, because the test has to see whether
    // opening a file moves the user away from it.
    pages->setCurrentWidget(Find<QWidget>(window.get(), "PageRazd"));
    MessageCatcher messages;
    DialogAnswers dialogs({fileName});

    Trigger(*window, "N4");

    QVERIFY(messages.messages.empty());
    QCOMPARE(window->State().CurrentDevice, fileModel);
    QCOMPARE(window->State().ImageSize, fileState.ImageSize);
    QCOMPARE(ImageBytes(*window), ImageOf(fileState));
    // The list shows the model's caption, not its id, so the expected text is looked up through
    // the catalogue.
    QCOMPARE(Find<QComboBox>(window.get(), "DeviceTypeList")->currentText(), kv717::FindModel(fileModel)->Caption());
    QCOMPARE(pages->currentWidget()->objectName(), pageAfter);
    // A hidden page stays in the tab widget, which is why its visibility is asked for through its
    // index and the widget can still be found.
    QCOMPARE(pages->isTabVisible(pages->indexOf(Find<QWidget>(window.get(), "PageRazd"))), partitionsPageShown);
    QCOMPARE(Find<QLineEdit>(window.get(), "AlarmTxQuant")->text(), QStringLiteral("3"));
    QCOMPARE(window->State().CurrentFileName, fileName);
    QCOMPARE(window->windowTitle(), TitleFor(fileName));
    QCOMPARE(window->StatusText(), Opened);
    // A successful open makes the file's folder the start of the next dialog.
    QCOMPARE(Setting(FilePathSetting), FolderSetting(Path(QStringLiteral("configs"))));
    QCOMPARE(Setting(QStringLiteral("devicetype")), QStringLiteral("KV717ZH8"));
}

void WindowFilesTest::failedOpenChangesNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    const QByteArray good = kv717::ConfigFileBytes(MarkedState(QStringLiteral("KV717LD"), 3));
    QByteArray damaged = good;
    // One flipped bit inside the frame, with the rest left as it was. The file is still recognised
    // as a configuration, so the reader has to report damage and not a wrong format. Byte arrays
    // share their data until written to, and this write leaves the good copy alone.
    damaged[kv717::cf8::FrameOffset + 4] = char(damaged[kv717::cf8::FrameOffset + 4] ^ 0x01);
    QByteArray lowerFamily = good;
    // Five bytes are replaced by five, so the fields behind them keep their offsets. The change of
    // case alone makes the file a foreign one: the family name is compared exactly.
    lowerFamily.replace(kv717::cf8::FamilyOffset, 5, "kv717");

    QTest::newRow("damaged") << damaged << QStringLiteral("Ошибка чтения файла|Файл поврежден");
    QTest::newRow("not a configuration file") << lowerFamily << QStringLiteral("Ошибка|Неверный формат файла");
    // The dialog offers existing files only, but a file can go away before it is read.
    QTest::newRow("missing") << QByteArray() << QStringLiteral("Ошибка|Невозможно открыть файл\r\n%1\r\n");
}

void WindowFilesTest::failedOpenChangesNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);

    const QString fileName = Path(QStringLiteral("bad.cf8"));
    // An empty content stands for a file that is not there, so nothing is written and the dialog's
    // answer names a missing file.
    if (!content.isEmpty())
        WriteBytes(fileName, content);
    auto window = StartWindow({{FilePathSetting, FolderSetting(m_dir->path())}});
    // A text put there by the test. If it is still there afterwards, the failed open did not touch
    // the status line.
    window->SetStatusText(QStringLiteral("Настройки прочитаны"));
    // Taken before the action and compared after it. A reader that filled the window's state
    // before finding the error would show up here.
    const QByteArray image = ImageBytes(*window);
    MessageCatcher messages;
    DialogAnswers dialogs({fileName});

    Trigger(*window, "N4");

    const QStringList shown = Shown(messages);
    QCOMPARE(shown.size(), 1);
    // For the missing file the expected text holds a %1 for the path and ends before the system's
    // reason, whose wording depends on the platform. So the start is compared, and then the
    // length, to see that a reason follows at all.
    if (content.isEmpty()) {
        // The reason follows the file's name.
        QVERIFY2(shown.front().startsWith(expected.arg(QDir::toNativeSeparators(fileName))), qPrintable(shown.front()));
        QVERIFY(shown.front().size() > expected.arg(QDir::toNativeSeparators(fileName)).size());
    } else {
        QCOMPARE(shown.front(), expected);
    }
    QCOMPARE(messages.messages.front().icon, kv717::MessageIcon::Error);
    // No model was set for this window, and KV717ZC8 is what it starts with.
    QCOMPARE(window->State().CurrentDevice, QStringLiteral("KV717ZC8"));
    QCOMPARE(ImageBytes(*window), image);
    QVERIFY(window->State().CurrentFileName.isEmpty());
    QCOMPARE(window->windowTitle(), Title);
    QCOMPARE(window->StatusText(), QStringLiteral("Настройки прочитаны"));
    // The setting was the temporary folder from the start, and the failed open leaves it as it
    // was.
    QCOMPARE(Setting(FilePathSetting), FolderSetting(m_dir->path()));
}

void WindowFilesTest::dialogsAskForConfigurationFiles()
{
    auto window = StartWindow();
    // Nothing is queued, so both dialogs are cancelled and just the requests are looked at.
    DialogAnswers dialogs;

    Trigger(*window, "N4");
    Trigger(*window, "N3");

    QCOMPARE(dialogs.requests.size(), std::size_t(2));
    // References into the vector, valid because no further dialog is opened after this point. One
    // more request could move the elements.
    const kv717app::FileDialogRequest &open = dialogs.requests[0];
    const kv717app::FileDialogRequest &save = dialogs.requests[1];
    QCOMPARE(open.purpose, Purpose::Open);
    QCOMPARE(open.title, QStringLiteral("Открыть файл конфигурации"));
    QCOMPARE(save.purpose, Purpose::Save);
    QCOMPARE(save.title, QStringLiteral("Сохранить настройки панели как"));
    for (const kv717app::FileDialogRequest &request : dialogs.requests) {
        QCOMPARE(request.filter, Filter);
        // The suffix is given to the dialog without a dot.
        QCOMPARE(request.defaultSuffix, QStringLiteral("cf8"));
    }
}

void WindowFilesTest::cancelledDialogChangesNothing_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("open") << "N4";
    QTest::newRow("save as") << "N3";
    // Save has no file to write to in a new window, so it asks for a name as Save as does and can
    // be cancelled in the same way.
    QTest::newRow("save without a file") << "N2";
}

void WindowFilesTest::cancelledDialogChangesNothing()
{
    QFETCH(QString, action);

    auto window = StartWindow();
    window->SetStatusText(QStringLiteral("Настройки прочитаны"));
    const QByteArray image = ImageBytes(*window);
    MessageCatcher messages;
    DialogAnswers dialogs;

    Trigger(*window, qPrintable(action));

    // One dialog exactly: after a cancel the window must not ask again.
    QCOMPARE(dialogs.requests.size(), std::size_t(1));
    QVERIFY(messages.messages.empty());
    QCOMPARE(ImageBytes(*window), image);
    QVERIFY(window->State().CurrentFileName.isEmpty());
    QCOMPARE(window->windowTitle(), Title);
    QCOMPARE(window->StatusText(), QStringLiteral("Настройки прочитаны"));
    // The folder a first dialog starts in is the current one, and it is kept even when cancelled.
    QCOMPARE(dialogs.requests.front().folder, FolderSetting(QDir::currentPath()));
    // No folder was stored when the window started, so this value was written while the dialog was
    // being opened, not as the result of a choice.
    QCOMPARE(Setting(FilePathSetting), FolderSetting(QDir::currentPath()));
}

void WindowFilesTest::rememberedFolder()
{
    QDir root(m_dir->path());
    QVERIFY(root.mkdir(QStringLiteral("a")) && root.mkdir(QStringLiteral("b")));
    const QString fileInA = Path(QStringLiteral("a/panel.cf8"));
    WriteBytes(fileInA, kv717::ConfigFileBytes(MarkedState(QStringLiteral("KV717ZC8"), 3)));
    auto window = StartWindow({{FilePathSetting, FolderSetting(m_dir->path())}});
    // Two answers for the first two dialogs. Open gets a/panel.cf8, Save as gets b/copy, and the
    // dialogs after them find the queue empty and are cancelled.
    DialogAnswers dialogs({fileInA, Path(QStringLiteral("b/copy"))});

    Trigger(*window, "N4");
    // Each dialog starts where the one before ended: first in the stored folder, then in a after
    // the open, then in b after the save.
    QCOMPARE(dialogs.requests.back().folder, FolderSetting(m_dir->path()));
    Trigger(*window, "N3");
    QCOMPARE(dialogs.requests.back().folder, FolderSetting(Path(QStringLiteral("a"))));
    // The chosen name had no extension, and the file appears under the completed one.
    QVERIFY(QFile::exists(Path(QStringLiteral("b/copy.cf8"))));
    Trigger(*window, "N4");
    QCOMPARE(dialogs.requests.back().folder, FolderSetting(Path(QStringLiteral("b"))));

    // Save without a dialog leaves the remembered folder alone.
    kv717::WriteSetting(FilePathSetting, FolderSetting(Path(QStringLiteral("a"))));
    // Three dialogs have been shown so far. The stored folder is set to a while the current file
    // lies in b, so a Save that remembered its file's folder would change the setting back to b.
    Trigger(*window, "N2");
    QCOMPARE(dialogs.requests.size(), std::size_t(3));
    QCOMPARE(Setting(FilePathSetting), FolderSetting(Path(QStringLiteral("a"))));

    // A remembered folder that no longer exists is still where the dialog is sent.
    kv717::WriteSetting(FilePathSetting, FolderSetting(Path(QStringLiteral("gone"))));
    Trigger(*window, "N4");
    // The stored value is passed on as it is, without a look at the disk.
    QCOMPARE(dialogs.requests.back().folder, FolderSetting(Path(QStringLiteral("gone"))));

    // The journal's folder, kept by an earlier version, is not where anything is saved.
    QVERIFY(QDir().mkpath(kv717::Journal::DefaultFolder()));
    kv717::WriteSetting(FilePathSetting, FolderSetting(kv717::Journal::DefaultFolder()));
    Trigger(*window, "N3");
    QCOMPARE(dialogs.requests.back().folder, FolderSetting(QDir::currentPath()));
}

void WindowFilesTest::firstFolderIsNoProgramFolder()
{
    // As the Start menu starts it: in the folder it is installed in.
    const QString before = QDir::currentPath();
    // The current folder belongs to the whole process. It has to be the program's own while the
    // window chooses where its first dialog starts.
    QVERIFY(QDir::setCurrent(kv717::ProgramFolders().front()));
    auto window = StartWindow();
    DialogAnswers dialogs;
    Trigger(*window, "N3");
    // Set back before the comparisons below, because a failing one leaves the test at once and
    // later tests would run in the wrong folder.
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(dialogs.requests.size(), std::size_t(1));
    QCOMPARE(dialogs.requests.front().folder,
             FolderSetting(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
}

void WindowFilesTest::saveAsNames_data()
{
    // The rule behind the rows: a name that ends in .cf8, in whatever case, is kept as it is, and
    // any other name gets .cf8 added at its end. An existing extension is not replaced, so
    // panel.txt becomes panel.txt.cf8.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");

    QTest::newRow("no extension") << "panel" << "panel.cf8";
    QTest::newRow("cf8") << "panel.cf8" << "panel.cf8";
    QTest::newRow("CF8 in capitals") << "PANEL.CF8" << "PANEL.CF8";
    QTest::newRow("mixed case") << "panel.Cf8" << "panel.Cf8";
    QTest::newRow("another extension") << "panel.txt" << "panel.txt.cf8";
    QTest::newRow("cf8 inside the name") << "panel.cf8.old" << "panel.cf8.old.cf8";
    // Without the dot the letters are part of the name and do not count as an extension.
    QTest::newRow("cf8 without the dot") << "panelcf8" << "panelcf8.cf8";
    // Only the last part of the path matters. The folder's own .cf8 does not spare the file its
    // extension.
    QTest::newRow("folder named .cf8") << "store.cf8/panel" << "store.cf8/panel.cf8";
}

void WindowFilesTest::saveAsNames()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);

    // Made for each row, though one row alone saves into it.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("store.cf8")));
    auto window = StartWindow({{QStringLiteral("devicetype"), QStringLiteral("KV717Q2")}});
    // Written straight into the image, past the controls. The saved file must carry this byte, so
    // a file made from the factory image would not pass.
    window->State().Image(kv717::layout::PanelLoopEventOffset(7)) = 0x17;
    MessageCatcher messages;
    DialogAnswers dialogs({Path(chosen)});

    Trigger(*window, "N3");

    QVERIFY(messages.messages.empty());
    const QString fileName = Path(written);
    QVERIFY(QFile::exists(fileName));
    // When the extension was added, nothing may be left under the name as it was typed.
    if (chosen != written)
        QVERIFY(!QFile::exists(Path(chosen)));
    kv717::ProgramState loaded;
    const kv717::ConfigFileReadResult read = kv717::ReadConfigFile(fileName, loaded);
    QVERIFY(read.ok);
    // The model's position in the catalogue, as the reader found it from the file: 3 for KV717Q2.
    QCOMPARE(read.modelIndex, 3);
    // The loaded image is cut to the length of the window's model, so just the bytes that belong
    // to KV717Q2 are compared.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(loaded.ConfigImage()), window->State().ImageSize),
             ImageBytes(*window));
    QCOMPARE(window->State().CurrentFileName, fileName);
    QCOMPARE(window->windowTitle(), TitleFor(fileName));
    QCOMPARE(window->StatusText(), Saved);
    // The folder comes from the chosen path: for store.cf8/panel it is the folder store.cf8, for
    // the other rows the temporary one.
    QCOMPARE(Setting(FilePathSetting), FolderSetting(QFileInfo(Path(chosen)).absolutePath()));
}

void WindowFilesTest::savedFileHoldsKnownBytes()
{
    // The factory image of KV717LD as a file: 159 bytes.
    QByteArray expected("cf8 (Merovata Configuration Hex)");
    // The names are padded with blanks to 32 bytes each. The parts add up to the file's length: 32
    // for the first line, 32 and 32 for the two names, 49 zero bytes and 14 bytes of frame make
    // 159.
    expected += QByteArray("KV717").leftJustified(32, ' ');
    expected += QByteArray("KV717LD").leftJustified(32, ' ');
    expected += QByteArray(49, '\0');
    expected += QByteArray::fromHex("0A" "7E44" "08052D00010000000000" "64");
    // Guards the expected bytes themselves, so that a slip in writing them down is told apart from
    // a wrong file.
    QCOMPARE(expected.size(), 159);

    auto window = StartWindow({{QStringLiteral("devicetype"), QStringLiteral("KV717LD")}});
    DialogAnswers dialogs({Path(QStringLiteral("ld.cf8"))});
    // There is no current file yet, so Save goes through the dialog and takes the queued name.
    Trigger(*window, "N2");

    // Written out by hand and not through the program's own writer, so a change of the file format
    // cannot go unnoticed by changing both sides.
    QCOMPARE(ReadBytes(Path(QStringLiteral("ld.cf8"))), expected);
}

void WindowFilesTest::saveWritesCurrentFileWithoutDialog()
{
    auto window = StartWindow();
    // One answer for the first save. A second dialog would find the queue empty, be cancelled, and
    // still be counted below.
    DialogAnswers dialogs({Path(QStringLiteral("panel.cf8"))});
    Trigger(*window, "N2");
    QCOMPARE(dialogs.requests.size(), std::size_t(1));
    QCOMPARE(dialogs.requests.front().purpose, Purpose::Save);

    window->State().Image(kv717::layout::AlarmTxCount) = 5;
    // The first save left its own text in the status line. Clearing it makes the check below speak
    // of the second save.
    window->SetStatusText(QString());
    Trigger(*window, "N2");

    QCOMPARE(dialogs.requests.size(), std::size_t(1));
    kv717::ProgramState loaded;
    QVERIFY(kv717::ReadConfigFile(Path(QStringLiteral("panel.cf8")), loaded).ok);
    // The value set between the two saves must be in the file, which shows that the second one
    // wrote the current image.
    QCOMPARE(loaded.Image(kv717::layout::AlarmTxCount), quint8(5));
    QCOMPARE(window->StatusText(), Saved);
    QCOMPARE(window->windowTitle(), TitleFor(Path(QStringLiteral("panel.cf8"))));

}

void WindowFilesTest::failedSaveAsChangesNothing()
{
    const QString current = Path(QStringLiteral("panel.cf8"));
    // A plain file under the name that is used below as a folder.
    WriteBytes(Path(QStringLiteral("plain")), "not a folder");
    auto window = StartWindow();
    DialogAnswers dialogs({current});
    Trigger(*window, "N3");
    // The file as the first save wrote it, kept to show at the end that a later Save wrote to it
    // again.
    const QByteArray before = ReadBytes(current);
    window->SetStatusText(QStringLiteral("Настройки прочитаны"));
    MessageCatcher messages;

    // A folder that cannot be written: its parent is a plain file.
    const QString unwritable = Path(QStringLiteral("plain/panel.cf8"));
    dialogs.answers << unwritable;
    // The edit makes the image differ from the saved file. Without it the last Save would write
    // the same bytes, and it could not be seen whether it wrote at all.
    window->State().Image(kv717::layout::AlarmTxCount) = 5;
    Trigger(*window, "N3");

    const QStringList shown = Shown(messages);
    QCOMPARE(shown.size(), 1);
    const QString start = QStringLiteral("Ошибка|Невозможно сохранить файл\r\n%1\r\n").arg(QDir::toNativeSeparators(unwritable));
    // The system's reason, in the window's language. Windows tells only that the path is not found.
#ifdef Q_OS_WIN
    QCOMPARE(shown.front(), start + kv717::SystemReasonRussian(ENOENT));
#else
    // Linux tells that a part of the path is not a folder, so the reason here differs from the one
    // expected on Windows.
    QCOMPARE(shown.front(), start + kv717::SystemReasonRussian(ENOTDIR));
#endif
    QCOMPARE(messages.messages.front().icon, kv717::MessageIcon::Error);
    // The failed name is not taken over: file, title and remembered folder still belong to the
    // save that worked.
    QCOMPARE(window->State().CurrentFileName, current);
    QCOMPARE(window->windowTitle(), TitleFor(current));
    QCOMPARE(window->StatusText(), QStringLiteral("Настройки прочитаны"));
    QCOMPARE(Setting(FilePathSetting), FolderSetting(m_dir->path()));

    // Save still goes to the file last saved.
    Trigger(*window, "N2");
    // The two requests are those of the two Save as. Save itself opened no dialog.
    QCOMPARE(dialogs.requests.size(), std::size_t(2));
    QVERIFY(ReadBytes(current) != before);
    QCOMPARE(window->StatusText(), Saved);
}

void WindowFilesTest::failedSaveKeepsExistingFile()
{
#ifdef Q_OS_WIN
    QSKIP("The full disk is made with a file size limit, which Windows does not have.");
#else
    const QString current = Path(QStringLiteral("panel.cf8"));
    auto window = StartWindow();
    DialogAnswers dialogs({current});
    Trigger(*window, "N3");
    const QByteArray before = ReadBytes(current);
    // The file for a 167-byte image. It has to be longer than the limit of 200 bytes set below, so
    // that writing stops in the middle and not after the end.
    QCOMPARE(before.size(), kv717::cf8::FileLength(167));
    window->SetStatusText(QStringLiteral("Настройки прочитаны"));
    window->State().Image(kv717::layout::AlarmTxCount) = 5;
    MessageCatcher messages;
    Questions questions;
    // Answers the question about the missing copy with its first button, so that the save goes on
    // and runs into the full disk itself.
    questions.answers = {0};

    {
        // The disk fills up halfway through the new file, and the journal's copy of the old.
        FileSizeLimit full(200);
        // The limit object lives in this block alone, so the checks below run without it.
        Trigger(*window, "N2");
    }

    // The old file could not be copied into the journal, so the window asks before replacing it.
    // The save fails after that, with one error box.
    QCOMPARE(questions.asked.size(), std::size_t(1));
    QCOMPARE(questions.asked[0].buttons.first(), QStringLiteral("Заменить без копии"));
    QCOMPARE(messages.messages.size(), std::size_t(1));
    QVERIFY(messages.messages.front().text.startsWith(QStringLiteral("Невозможно сохранить файл\r\n")));
    // The failed write must not have reached the old file, and the file list below shows that no
    // half-written file was left beside it.
    QCOMPARE(ReadBytes(current), before);
    QCOMPARE(window->StatusText(), QStringLiteral("Настройки прочитаны"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("panel.cf8")});
#endif
}

void WindowFilesTest::commandLineOpen_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expectedMessages");

    const QByteArray good = kv717::ConfigFileBytes(MarkedState(QStringLiteral("KV717Q8"), 3));
    QByteArray damaged = good;
    // The last byte is swapped for itself XOR 0x55. As that value is not zero, the byte differs
    // whatever it was, and the length stays the same.
    damaged.chop(1);
    damaged.append(char(good.back() ^ 0x55));
    QByteArray unknown = good;
    // Eight bytes for eight. KV717Q8 is seven characters, so its name and the first blank of the
    // padding are replaced, and the field keeps its length.
    unknown.replace(kv717::cf8::ModelIdOffset, 8, "KV717XX9");

    const QString cannotOpen = QStringLiteral("Ошибка|") + CannotOpen;
    QTest::newRow("good") << good << QStringList();
    // A file that is there but cannot be used gives two boxes: the reader's reason first, then the
    // general one. A missing file gives just the second.
    QTest::newRow("damaged") << damaged
                             << QStringList{QStringLiteral("Ошибка чтения файла|Файл поврежден"), cannotOpen};
    QTest::newRow("unknown model")
        << unknown
        << QStringList{QStringLiteral("Ошибка чтения файла|Устройство \"KV717XX9\"\r\nне поддерживается"), cannotOpen};
    QTest::newRow("missing") << QByteArray() << QStringList{cannotOpen};
}

void WindowFilesTest::commandLineOpen()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expectedMessages);

    const QString fileName = Path(QStringLiteral("from shell.cf8"));
    if (!content.isEmpty())
        WriteBytes(fileName, content);
    auto window = StartWindow({{QStringLiteral("devicetype"), QStringLiteral("KV717ZH8")}});
    // Taken before the window is shown, since the file is opened some time after that.
    const QByteArray startImage = ImageBytes(*window);
    MessageCatcher messages;
    // Only the first argument counts.
    window->SetCommandLineArguments({fileName, Path(QStringLiteral("second.cf8"))});

    window->show();
    // The user sees the window first, then what became of the file.
    QVERIFY(messages.messages.empty());
    // The file was not opened inside show either: a successful open would have left its text here.
    QCOMPARE(window->StatusText(), QString());

    // The opening needs the event loop, which the waiting macro runs until the value fits or its
    // time is up. On success the status line is the last sign to wait for, and on failure it is
    // the list of boxes.
    if (expectedMessages.isEmpty())
        QTRY_COMPARE(window->StatusText(), Opened);
    else
        QTRY_COMPARE(Shown(messages), expectedMessages);
    // By the time the outcome is known, the window is really on the screen.
    QVERIFY(window->windowHandle()->isExposed());
    for (const kv717::UserMessage &message : messages.messages) {
        QCOMPARE(message.icon, kv717::MessageIcon::Error);
        // Each box names the file it is about.
        QVERIFY2(message.detail.startsWith(QDir::toNativeSeparators(fileName)), qPrintable(message.detail));
    }
    if (expectedMessages.isEmpty()) {
        QCOMPARE(window->State().CurrentDevice, QStringLiteral("KV717Q8"));
        QCOMPARE(Find<QLineEdit>(window.get(), "AlarmTxQuant")->text(), QStringLiteral("3"));
        QCOMPARE(window->State().CurrentFileName, fileName);
        QCOMPARE(window->windowTitle(), TitleFor(fileName));
        QCOMPARE(window->StatusText(), Opened);
    } else {
        QCOMPARE(window->State().CurrentDevice, QStringLiteral("KV717ZH8"));
        // A refused file leaves the model, the image, the file name and the title as they were at
        // the start.
        QCOMPARE(ImageBytes(*window), startImage);
        QVERIFY(window->State().CurrentFileName.isEmpty());
        QCOMPARE(window->windowTitle(), Title);
    }
    QCOMPARE(Setting(QStringLiteral("devicetype")), QStringLiteral("KV717ZH8"));
    // A file named on the command line does not count as a folder chosen by the user: even after a
    // good open nothing is stored, and the setting reads back as a null string.
    QVERIFY(Setting(FilePathSetting).isNull());

    // Showing the window again opens nothing more.
    window->hide();
    window->show();
    // Gives the event loop time for a second opening, should showing the window start one. The
    // list of boxes must then still be the one from before.
    QTest::qWait(50);
    QCOMPARE(Shown(messages), expectedMessages);
}

void WindowFilesTest::commandLineRelativePathStaysRelative()
{
    WriteBytes(Path(QStringLiteral("here.cf8")), kv717::ConfigFileBytes(MarkedState(QStringLiteral("KV717ZC8"), 3)));
    const QString before = QDir::currentPath();
    // A relative name is resolved against the process's current folder, so this has to be the
    // file's folder until the opening is over.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    auto window = StartWindow();
    window->SetCommandLineArguments({QStringLiteral("here.cf8")});
    window->show();
    QTRY_COMPARE(window->StatusText(), Opened);
    // The opening follows some time after show, so the folder may change back only when the status
    // line has told that the file was read.
    QVERIFY(QDir::setCurrent(before));

    // The name is kept and shown as it was typed, without the folder it was found in.
    QCOMPARE(window->State().CurrentFileName, QStringLiteral("here.cf8"));
    QCOMPARE(window->windowTitle(), Title + QStringLiteral(" : here.cf8"));
    QCOMPARE(window->StatusText(), Opened);
}

void WindowFilesTest::loopListReport_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("loopLine");

    // The loop's line is a table row of fixed columns, so the blanks in the expected text count.
    // The two models differ in heading and in the factory type of their first loop.
    QTest::newRow("panel") << "KV717ZC8" << QStringLiteral("      Конфигурация шлейфов KV-717ZC8 (ZH8,Q8)")
                           << QStringLiteral(" 01: 01   Дверной            134 - ВХОД/ВЫХОД");
    QTest::newRow("2-loop expander") << "KV717Q2" << QStringLiteral("      Конфигурация шлейфов KV-717Q2")
                                     << QStringLiteral(" 01: 01   Тревожный          123 - Т.К.ГРОМКАЯ");
}

void WindowFilesTest::loopListReport()
{
    QFETCH(QString, model);
    QFETCH(QString, firstLine);
    QFETCH(QString, loopLine);
    if (!ProgramFolderOwnerTold())
        QSKIP("This system tells no owner of the program's folder.");

    auto window = StartWindow({{QStringLiteral("devicetype"), model}});
    window->SetStatusText(QStringLiteral("Настройки прочитаны"));
    const QByteArray image = ImageBytes(*window);
    MessageCatcher messages;
    // Takes the place of the desktop, so no viewer is started, and keeps the name the window
    // passed on.
    DesktopCatcher desktop;

    Trigger(*window, "N10");

    const QString fileName = QDir(Path(QStringLiteral("program"))).filePath(QStringLiteral("Shlf.txt"));
    QVERIFY(messages.messages.empty());
    QCOMPARE(desktop.opened, QStringList{fileName});
    const QByteArray report = ReadBytes(fileName);
    // The report is stored in code page 1251 with Windows line ends on each platform, so the
    // expected text is converted before it is compared.
    QVERIFY(report.startsWith(kv717::ToCp1251(firstLine + QStringLiteral("\r\n"))));
    // The line ends on both sides make sure that the whole line is matched and not a part of a
    // longer one.
    QVERIFY(report.contains(kv717::ToCp1251(QStringLiteral("\r\n") + loopLine + QStringLiteral("\r\n"))));
    QCOMPARE(ImageBytes(*window), image);
    QCOMPARE(window->windowTitle(), Title);
    // Writing the report counts neither as saving nor as opening: status, title and current file
    // stay as they were.
    QCOMPARE(window->StatusText(), QStringLiteral("Настройки прочитаны"));
    QVERIFY(window->State().CurrentFileName.isEmpty());
}

void WindowFilesTest::loopListReportIsReplaced()
{
    if (!ProgramFolderOwnerTold())
        QSKIP("This system tells no owner of the program's folder.");
    auto window = StartWindow();
    DesktopCatcher desktop;
    const QString fileName = QDir(Path(QStringLiteral("program"))).filePath(QStringLiteral("Shlf.txt"));
    // Both lines have the same number of characters: "(сброс)" and the blank before it are eight,
    // and the second line has eight more blanks in their place. One character is one byte in this
    // encoding, which the comparison of sizes below builds on.
    const QByteArray fireWithReset = kv717::ToCp1251(QStringLiteral(" 07: 07   Пожарный (сброс)   110 - ПОЖАР\r\n"));
    const QByteArray fireOnly = kv717::ToCp1251(QStringLiteral(" 07: 07   Пожарный           110 - ПОЖАР\r\n"));

    Trigger(*window, "N10");
    const QByteArray first = ReadBytes(fileName);
    // Makes sure that loop 7 starts with the reset marker. Without that, its absence from the
    // second report would prove nothing.
    QVERIFY(first.contains(fireWithReset));

    // The report follows the image as it is now, and replaces the earlier one.
    window->State().Image(kv717::layout::PanelLoopTypeOffset(7)) = kv717::layout::FireLoopType;
    Trigger(*window, "N10");
    const QByteArray second = ReadBytes(fileName);
    QVERIFY(second.contains(fireOnly));
    QVERIFY(!second.contains(fireWithReset));
    // The marker's place is taken by blanks: same length, so nothing was appended.
    QCOMPARE(second.size(), first.size());
    // The same file is shown both times, so the second report did not get a name of its own.
    QCOMPARE(desktop.opened, QStringList({fileName, fileName}));
}

void WindowFilesTest::loopListFallsBackToDataFolder()
{
    // An installed program's folder cannot be written; here its parent is a plain file.
    WriteBytes(Path(QStringLiteral("plain")), "not a folder");
    kv717app::SetProgramFolder(Path(QStringLiteral("plain/program")));
    // The data folder is the one that holds the journal's folder.
    const QString dataFolder = QFileInfo(kv717::Journal::DefaultFolder()).path();
    // Removed first, so the window has to create the folder before it can write the report there.
    QVERIFY(QDir(dataFolder).removeRecursively());
    auto window = StartWindow();
    MessageCatcher messages;
    DesktopCatcher desktop;

    Trigger(*window, "N10");

    const QString fileName = QDir(dataFolder).filePath(QStringLiteral("Shlf.txt"));
    QVERIFY(messages.messages.empty());
    QCOMPARE(desktop.opened, QStringList{fileName});
    QVERIFY(ReadBytes(fileName).startsWith(kv717::ToCp1251(QStringLiteral("      Конфигурация шлейфов"))));
    // init clears the journal but not the folder around it, so the report would otherwise stay for
    // the tests that follow.
    QVERIFY(QDir(dataFolder).removeRecursively());
}

void WindowFilesTest::loopListWrittenNowhere()
{
#ifdef Q_OS_WIN
    QSKIP("The data folder is moved through XDG_DATA_HOME, which Windows does not read.");
#else
    WriteBytes(Path(QStringLiteral("plain")), "not a folder");
    kv717app::SetProgramFolder(Path(QStringLiteral("plain/program")));
    // The variable belongs to the whole process. It is put back right after the action, before the
    // first check that could end the test.
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    // A folder under a plain file cannot be created, so the second place fails just as the
    // program's folder does.
    qputenv("XDG_DATA_HOME", QFile::encodeName(Path(QStringLiteral("plain/data"))));
    auto window = StartWindow();
    MessageCatcher messages;
    DesktopCatcher desktop;

    Trigger(*window, "N10");
    qputenv("XDG_DATA_HOME", savedData);

    // With no report written there is nothing for the desktop to open, and one box tells of the
    // failure.
    QVERIFY(desktop.opened.isEmpty());
    QCOMPARE(messages.messages.size(), std::size_t(1));
    const kv717::UserMessage &message = messages.messages.front();
    QCOMPARE(message.caption, QStringLiteral("Ошибка"));
    QCOMPARE(message.icon, kv717::MessageIcon::Error);
    QVERIFY2(message.text.startsWith(QStringLiteral("Невозможно записать список шлейфов\r\n")), qPrintable(message.text));
    // A folder that is not there is not the program's to write into; the data folder was tried.
    QVERIFY(!message.text.contains(QDir::toNativeSeparators(Path(QStringLiteral("plain/program")))));
    QVERIFY(message.text.contains(QDir::toNativeSeparators(Path(QStringLiteral("plain/data")))));
#endif
}

void WindowFilesTest::compareWithFile_data()
{
    QTest::addColumn<QString>("fileModel");
    QTest::addColumn<int>("alarmTxCount");
    QTest::addColumn<QString>("siteName");
    QTest::addColumn<QStringList>("lines");
    // KV717ZC8 has 8 in its factory image, the value the window holds in this test. A file marked
    // with 8 and without a site name is therefore equal to it.
    QTest::newRow("same settings") << "KV717ZC8" << 8 << "" << QStringList{"Настройки совпадают"};
    QTest::newRow("a changed setting") << "KV717ZC8" << 3 << ""
                                       << QStringList{"Радиоканал: число посылок по тревоге: 8 → 3"};
    // The window's card is empty; the file's names the site, as diff would list it.
    QTest::newRow("another site name") << "KV717ZC8" << 8 << "Склад №2"
                                       << QStringList{"Объект: название:  → Склад №2"};
    // The site names differ here too, but for different models the comparison stops at the models
    // and lists nothing else.
    QTest::newRow("another model") << "KV717LD" << 8 << "Склад №2"
                                   << QStringList{"Модели различаются: KV717ZC8 и KV717LD"};
    // No model means that the test writes a file that is no configuration, and no lines means that
    // an error is expected in place of a comparison.
    QTest::newRow("a refused file") << "" << 0 << "" << QStringList{};
}

void WindowFilesTest::compareWithFile()
{
    QFETCH(QString, fileModel);
    QFETCH(int, alarmTxCount);
    QFETCH(QString, siteName);
    QFETCH(QStringList, lines);
    const QString fileName = Path(QStringLiteral("other.cf8"));
    if (fileModel.isEmpty()) {
        WriteBytes(fileName, QByteArray("not a configuration file"));
    } else {
        kv717::ProgramState file = MarkedState(fileModel, quint8(alarmTxCount));
        // The site name is part of the card, not of the image, and goes into the file together
        // with it.
        file.Card.SetField(kv717::CardField::Name, siteName);
        WriteBytes(fileName, kv717::ConfigFileBytes(file));
    }

    // The remembered folder is the program's, while the compared file lies one level above. If the
    // comparison stored the folder of its file, the check at the end would see it.
    const QString folder = FolderSetting(Path(QStringLiteral("program")));
    auto window = StartWindow({{QStringLiteral("devicetype"), QStringLiteral("KV717ZC8")}, {FilePathSetting, folder}});
    window->SetStatusText(QStringLiteral("Настройки прочитаны"));
    const QByteArray image = ImageBytes(*window);
    MessageCatcher messages;
    DialogAnswers dialogs({fileName});
    std::vector<kv717app::ComparisonView> shown;
    // The hook refers to a local list, so it is taken away right after the action, before a
    // failing check can end the test and leave it behind.
    kv717app::SetComparisonHook([&](const kv717app::ComparisonView &view) { shown.push_back(view); });

    auto *item = Find<QAction>(window.get(), "CompareFileItem");
    QCOMPARE(item->text(), QStringLiteral("Сравнить с &файлом..."));
    QVERIFY(Find<QMenu>(window.get(), "N9")->actions().contains(item));
    QVERIFY(item->isEnabled());
    item->trigger();
    kv717app::SetComparisonHook({});

    // Asked for as Open asks.
    QCOMPARE(dialogs.requests.size(), std::size_t(1));
    QCOMPARE(dialogs.requests[0].purpose, Purpose::Open);
    QCOMPARE(dialogs.requests[0].title, QStringLiteral("Открыть файл конфигурации"));
    QCOMPARE(dialogs.requests[0].filter, Filter);
    QCOMPARE(dialogs.requests[0].folder, folder);
    if (lines.isEmpty()) {
        QVERIFY(shown.empty());
        QCOMPARE(Shown(messages), QStringList{QStringLiteral("Ошибка|Неверный формат файла")});
    } else {
        QVERIFY(messages.messages.empty());
        QCOMPARE(shown.size(), std::size_t(1));
        QCOMPARE(shown[0].fileName, fileName);
        // In a line of the comparison the window's value stands before the arrow and the file's
        // after it: 8 → 3 for a file marked with 3.
        QCOMPARE(kv717::ComparisonLines(shown[0].comparison), lines);
    }
    // Nothing of the window changed.
    QCOMPARE(window->State().CurrentDevice, QStringLiteral("KV717ZC8"));
    QCOMPARE(ImageBytes(*window), image);
    QCOMPARE(window->windowTitle(), Title);
    QVERIFY(window->State().CurrentFileName.isEmpty());
    QCOMPARE(window->StatusText(), QStringLiteral("Настройки прочитаны"));
    QCOMPARE(Setting(FilePathSetting), folder);
}

void WindowFilesTest::openDialogOffersJournal()
{
    DialogAnswers dialogs;
    auto window = StartWindow();
    Trigger(*window, "N4");
    Trigger(*window, "N3");
    QCOMPARE(dialogs.requests.size(), std::size_t(2));
    QCOMPARE(dialogs.requests[0].places, QStringList{kv717::Journal::DefaultFolder()});
    // init removed the folder, so it was made since then. The dialog is not sent to a place that
    // does not exist.
    QVERIFY(QFileInfo(kv717::Journal::DefaultFolder()).isDir());
    QVERIFY(dialogs.requests[1].places.isEmpty());
}

void WindowFilesTest::openDialogShowsJournalNewestFirst()
{
    kv717::Journal journal;
    QDateTime stamp(QDate(2026, 12, 16), QTime(13, 50));
    // Each reading of the clock is 90 seconds later than the one before, so the three entries get
    // different times without any waiting. The lambda changes the local stamp, which has to live
    // as long as the journal uses it.
    journal.setClock([&stamp] { return stamp = stamp.addSecs(90); });
    // KV717LD is recorded last and must come out on top. RecordState returns no value when it
    // succeeds and the error otherwise.
    for (const char *id : {"KV717ZH8", "KV717ZC8", "KV717LD"})
        QCOMPARE(journal.RecordState(MarkedState(QString::fromLatin1(id), 3), kv717::JournalEvent::Read), std::nullopt);
    // The expected first row comes from the journal itself, whose entries are listed newest first.
    const QString newest = QFileInfo(journal.Entries().front().path).fileName();

    // The toolkit's own dialog, looked at once it lists the folder in the order it settles on;
    // without the order it kept from an earlier run.
    QSettings(QSettings::UserScope, QStringLiteral("QtProject")).remove(QStringLiteral("FileDialog"));
    QString shownFirst;
    bool whole = false;
    QTimer look;
    // AskFileName below does not return while the dialog is open, so the looking is done from a
    // timer that runs inside the dialog's own event loop.
    connect(&look, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        auto *view = dialog ? dialog->findChild<QTreeView *>() : nullptr;
        // The dialog may not be open yet, and it fills its list step by step. Until three rows are
        // there the next tick looks again.
        if (!view || view->model()->rowCount(view->rootIndex()) < 3)
            return;
        shownFirst = view->model()->index(0, 0, view->rootIndex()).data().toString();
        // The name column has to be wider than the name as drawn, or the end of the entry's name
        // would be cut off.
        whole = view->columnWidth(0) > view->fontMetrics().horizontalAdvance(shownFirst);
        // The dialog is closed just when both conditions hold. A wrong order is looked at again,
        // because the sorting can come after the filling, and the last values seen are left for
        // the checks.
        if (shownFirst == newest && whole)
            dialog->reject();
    });
    look.start(20);
    // A way out when the expected order does not come: the dialog is closed after five seconds,
    // and the test fails on its values where it would otherwise hang.
    QTimer::singleShot(5000, this, [] {
        if (QWidget *dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    kv717app::FileDialogRequest request;
    request.folder = kv717::Journal::DefaultFolder();
    request.filter = Filter;
    // No hook is set in this test, so the real dialog is shown.
    kv717app::AskFileName(nullptr, request);

    QCOMPARE(shownFirst, newest);
    QVERIFY(whole);
}

void WindowFilesTest::saveKeepsOverwrittenFileInJournal()
{
    const QString fileName = Path(QStringLiteral("customer.cf8"));
    const QByteArray customer = kv717::ConfigFileBytes(MarkedState(QStringLiteral("KV717ZC8"), 7));
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(customer) == customer.size());
    // Closed by hand, because the object lives to the end of the test and the bytes have to be on
    // disk before the window reads them.
    file.close();
    const kv717::Journal journal;

    // An edit saved by mistake: the customer's bytes stay in the journal.
    DialogAnswers dialogs({fileName});
    auto window = StartWindow();
    Trigger(*window, "N4");
    QVERIFY(Choose(Find<QComboBox>(window.get(), "FShlfType", 6), QStringLiteral("Пожарный")));
    // The image as edited. It must be in the file after the save, while the bytes from before go
    // to the journal.
    const QByteArray edited = ImageBytes(*window);
    Trigger(*window, "N2");
    QCOMPARE(FileImage(fileName), edited);
    QList<kv717::JournalEntry> entries = journal.Entries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].event, QStringLiteral("overwritten"));
    QCOMPARE(entries[0].model, QStringLiteral("KV717ZC8"));
    // The entry is the replaced file byte for byte, not a configuration written anew from its
    // settings.
    QCOMPARE(ReadAll(entries[0].path), customer);

    // Saving the same bytes again replaces nothing worth keeping.
    Trigger(*window, "N2");
    // The second save finds its own bytes in the file, so the count stays at one.
    QCOMPARE(journal.Entries().size(), 1);
}

void WindowFilesTest::replacedEditsAreJournalled_data()
{
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("edited");
    // Three ways to replace what the window shows, each with and without an edit, make six rows.
    for (const char *way : {"model selection", "open", "exit"}) {
        QTest::addRow("%s after an edit", way) << QString::fromLatin1(way) << true;
        QTest::addRow("%s without edits", way) << QString::fromLatin1(way) << false;
    }
}

void WindowFilesTest::replacedEditsAreJournalled()
{
    QFETCH(QString, replacement);
    QFETCH(bool, edited);
    const QString fileName = Path(QStringLiteral("ld.cf8"));
    // WriteConfigFile returns something only when it fails, hence the negation.
    QVERIFY(!kv717::WriteConfigFile(fileName, MarkedState(QStringLiteral("KV717LD"), 3)));
    DialogAnswers dialogs({fileName});
    Questions questions;
    auto window = StartWindow({{QStringLiteral("devicetype"), QStringLiteral("KV717ZH8")}});
    if (edited)
        QVERIFY(Choose(Find<QComboBox>(window.get(), "FShlfType", 6), QStringLiteral("Пожарный")));
    // The image that would be lost. It is compared at the end with the one in the journal entry.
    const QByteArray before = ImageBytes(*window);

    if (replacement == QLatin1String("model selection"))
        QVERIFY(ChooseModel(*window, QStringLiteral("KV717Q8")));
    else if (replacement == QLatin1String("open")) {
        // Open asks as the exit does; "Не сохранять" leaves the edits in the journal.
        questions.answers = {1};
        Trigger(*window, "N4");
        // Without an edit there is nothing to ask about, and the queued answer stays unused.
        QCOMPARE(questions.asked.size(), std::size_t(edited ? 1 : 0));
    } else {
        // Exit asks first; "Не сохранять" leaves the edits in the journal.
        questions.answers = {1};
        QVERIFY(window->close());
        QCOMPARE(questions.asked.size(), std::size_t(edited ? 1 : 0));
    }

    const QList<kv717::JournalEntry> entries = kv717::Journal().Entries();
    // Unedited settings leave no entry: they would just be the factory image the window started
    // with.
    if (!edited) {
        QVERIFY(entries.isEmpty());
        return;
    }
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].event, QStringLiteral("unsaved"));
    // The entry names the model that was edited, not the one that took its place.
    QCOMPARE(entries[0].model, QStringLiteral("KV717ZH8"));
    QCOMPARE(FileImage(entries[0].path), before);
}

void WindowFilesTest::unwritableJournalAsksBeforeTheOnlyCopyGoes()
{
    const QString folder = kv717::Journal::DefaultFolder();
    QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
    QFile blocker(folder);
    // A plain file where the journal's folder should be, so nothing can be recorded. init removes
    // it again before the next test.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString customerFile = Path(QStringLiteral("customer.cf8"));
    const QByteArray customer = kv717::ConfigFileBytes(MarkedState(QStringLiteral("KV717ZC8"), 7));
    WriteBytes(customerFile, customer);
    MessageCatcher boxes;
    Questions questions;
    auto window = StartWindow();

    // Edits a model choice would replace: cancelled, they stay; let go, the choice is made.
    QVERIFY(Choose(Find<QComboBox>(window.get(), "FShlfType", 7), QStringLiteral("Тревожный")));
    // Kept to show that a cancelled choice of model leaves the edits as they are.
    const QByteArray edited = ImageBytes(*window);
    // 2 is the third button, "Отмена".
    questions.answers = {2};
    QVERIFY(ChooseModel(*window, QStringLiteral("KV717ZH8")));
    QCOMPARE(questions.asked.size(), std::size_t(1));
    QCOMPARE(questions.asked[0].buttons, (QStringList{"Сохранить", "Не сохранять", "Отмена"}));
    QVERIFY2(questions.asked[0].message.detail.contains(QDir::toNativeSeparators(folder)),
             qPrintable(questions.asked[0].message.detail));
    // The question ends with the system's reason: a part of the journal's path is not a folder.
    QVERIFY(questions.asked[0].message.detail.endsWith(kv717::SystemReasonRussian(ENOTDIR)));
    QCOMPARE(window->State().CurrentDevice, QStringLiteral("KV717ZC8"));
    // The list had already moved to the new model when the question came, so the window has to set
    // it back.
    QCOMPARE(Find<QComboBox>(window.get(), "DeviceTypeList")->currentIndex(), kv717::CatalogueIndexOf("KV717ZC8"));
    QCOMPARE(ImageBytes(*window), edited);
    // 1 is "Не сохранять" in this question, so the edits are dropped and the new model is loaded.
    questions.answers = {1};
    QVERIFY(ChooseModel(*window, QStringLiteral("KV717ZH8")));
    QCOMPARE(window->State().CurrentDevice, QStringLiteral("KV717ZH8"));

    // Save as over a configuration the journal cannot keep: cancelled, it stays; then replaced.
    DialogAnswers dialogs({customerFile, customerFile});
    // Here 1 is "Отмена", since this question has two buttons. It is the third one asked, after
    // the two about the model.
    questions.answers = {1};
    Trigger(*window, "N3");
    QCOMPARE(questions.asked.size(), std::size_t(3));
    QCOMPARE(questions.asked[2].buttons, (QStringList{"Заменить без копии", "Отмена"}));
    QCOMPARE(ReadAll(customerFile), customer);
    // A save that was cancelled at the question does not make the chosen file the current one.
    QVERIFY(window->State().CurrentFileName.isEmpty());
    questions.answers = {0};
    Trigger(*window, "N3");
    // The file now holds the image of KV717ZH8, the model chosen above and not edited since.
    QCOMPARE(FileImage(customerFile), FactoryImage("KV717ZH8"));
    QCOMPARE(window->State().CurrentFileName, customerFile);
    // Nothing was kept and nobody was told otherwise: no warning behind the questions.
    QTest::qWait(20);
    QVERIFY(boxes.messages.empty());
}

void WindowFilesTest::saveAsOverAFileThatIsNoConfigurationAsks()
{
    const QString fileName = Path(QStringLiteral("notes.cf8"));
    const QByteArray notes("shopping list\n");
    WriteBytes(fileName, notes);
    Questions questions;
    auto window = StartWindow();
    // The same name twice, once for the save that is cancelled and once for the one that goes
    // through.
    DialogAnswers dialogs({fileName, fileName});

    questions.answers = {1};
    Trigger(*window, "N3");
    QCOMPARE(questions.asked.size(), std::size_t(1));
    QVERIFY(questions.asked[0].message.text.contains(QDir::toNativeSeparators(fileName)));
    QCOMPARE(ReadAll(fileName), notes);
    // The journal gets its copy when a file is really replaced, not when the question is asked.
    QVERIFY(kv717::Journal().Entries().isEmpty());

    questions.answers = {0};
    Trigger(*window, "N3");
    QCOMPARE(FileImage(fileName), ImageBytes(*window));
    // The replaced bytes are in the journal all the same.
    const QList<kv717::JournalEntry> entries = kv717::Journal().Entries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(ReadAll(entries[0].path), notes);
    // The entry keeps where its bytes came from as a canonical path, with links resolved, so the
    // expected path is resolved in the same way.
    QCOMPARE(entries[0].source, QFileInfo(fileName).canonicalFilePath());
}

void WindowFilesTest::titleMarksUnsavedEdits()
{
    const QString first = Path(QStringLiteral("first.cf8"));
    const QString second = Path(QStringLiteral("second.cf8"));
    QVERIFY(!kv717::WriteConfigFile(second, MarkedState(QStringLiteral("KV717ZH8"), 4)));
    auto window = StartWindow({{QStringLiteral("devicetype"), QStringLiteral("KV717ZH8")}});
    // The first name is for the save below, the second for an open.
    DialogAnswers dialogs({first, second});
    auto *type = Find<QComboBox>(window.get(), "FShlfType", 6);
    // Kept so that the type can be set back later, which makes the image differ from the saved
    // file again.
    const QString factoryType = type->currentText();
    QCOMPARE(window->windowTitle(), Title);

    QVERIFY(Choose(type, QStringLiteral("Пожарный")));
    // The mark never follows the version number.
    QCOMPARE(window->windowTitle(), Title + QStringLiteral(" : без имени*"));
    Trigger(*window, "N2");
    QCOMPARE(window->windowTitle(), TitleFor(first));
    // A field changed and changed back: the image is the saved one again.
    auto *count = Find<QLineEdit>(window.get(), "AlarmTxQuant");
    const QString savedCount = count->text();
    // Any value other than the saved one will do: 4 if the field holds 3, otherwise 3.
    count->setText(savedCount == QLatin1String("3") ? QStringLiteral("4") : QStringLiteral("3"));
    QCOMPARE(window->windowTitle(), TitleFor(first) + QStringLiteral("*"));
    // The mark goes away without a save, so it depends on comparing the image with the saved one
    // and not on an edit having been made.
    count->setText(savedCount);
    QCOMPARE(window->windowTitle(), TitleFor(first));

    QVERIFY(Choose(type, factoryType));
    // Back at the factory type, but the file holds the changed one. What counts is the saved file,
    // not the factory image.
    QCOMPARE(window->windowTitle(), TitleFor(first) + QStringLiteral("*"));
    // Open over the edits: asked, and cancelled nothing changes.
    Questions questions;
    // No answer is queued, so the question is cancelled and the edits and the mark stay.
    Trigger(*window, "N4");
    QCOMPARE(questions.asked.size(), std::size_t(1));
    QCOMPARE(questions.asked[0].message.text, QStringLiteral("Сохранить изменения?"));
    QCOMPARE(window->windowTitle(), TitleFor(first) + QStringLiteral("*"));
    questions.answers = {1};
    // Queued once more, so that the next open finds a name whether or not the cancelled one had
    // already used up the first.
    dialogs.answers << second;
    Trigger(*window, "N4");
    QCOMPARE(window->windowTitle(), TitleFor(second));
    // A newly chosen model belongs to no file and has no edits, so both the name and the mark
    // leave the title.
    QVERIFY(ChooseModel(*window, QStringLiteral("KV717Q8")));
    QCOMPARE(window->windowTitle(), Title);
}

void WindowFilesTest::saveAsksWhenTheFileIsNoLongerShown_data()
{
    QTest::addColumn<QString>("way");
    // True where a journal entry is shown in the end, which the title then has to say.
    QTest::addColumn<bool>("journalCopy");
    QTest::newRow("another model chosen") << "model" << false;
    QTest::newRow("journal entry opened") << "open" << true;
    QTest::newRow("journal entry on the command line") << "command line" << true;
}

void WindowFilesTest::saveAsksWhenTheFileIsNoLongerShown()
{
    QFETCH(QString, way);
    QFETCH(bool, journalCopy);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("a")) && QDir(m_dir->path()).mkdir(QStringLiteral("b")));
    const QString customer = Path(QStringLiteral("a/customer.cf8"));
    QVERIFY(!kv717::WriteConfigFile(customer, MarkedState(QStringLiteral("KV717ZC8"), 7)));
    const QByteArray customerBytes = ReadAll(customer);
    kv717::Journal journal;
    // An entry made before the window starts, to be opened as the user would open an old copy.
    QCOMPARE(journal.RecordState(MarkedState(QStringLiteral("KV717ZH8"), 4), kv717::JournalEvent::Read), std::nullopt);
    const QString entry = journal.Entries().front().path;
    // The bytes of both files are kept, because neither the customer's file nor the entry may be
    // changed by the saves below.
    const QByteArray entryBytes = ReadAll(entry);

    auto window = StartWindow();
    DialogAnswers dialogs({customer});
    Trigger(*window, "N4");
    QCOMPARE(window->windowTitle(), TitleFor(customer));

    if (way == QLatin1String("model")) {
        QVERIFY(ChooseModel(*window, QStringLiteral("KV717Q8")));
    } else if (way == QLatin1String("open")) {
        dialogs.answers << entry;
        Trigger(*window, "N4");
    } else {
        window->SetCommandLineArguments({entry});
        // The open before this one left the same text in the status line, so without clearing it
        // the wait would end at once.
        window->SetStatusText(QString());
        window->show();
        QTRY_COMPARE(window->StatusText(), Opened);
    }
    // This is what makes Save ask: neither a new model nor a journal entry counts as a file to
    // write back to.
    QVERIFY(window->State().CurrentFileName.isEmpty());
    QCOMPARE(window->windowTitle(), journalCopy ? Title + QStringLiteral(" : %1 (копия из журнала)").arg(QFileInfo(entry).fileName())
                                               : Title);
    // The journal's folder is not remembered, so the dialogs still start in the folder of the
    // customer's file.
    QCOMPARE(Setting(FilePathSetting), FolderSetting(Path(QStringLiteral("a"))));

    // Save asks, from the folder last chosen; a cancelled question writes nothing.
    const std::size_t asked = dialogs.requests.size();
    // No name is queued any more, so this dialog is cancelled. The one after it gets b/new.
    Trigger(*window, "N2");
    QCOMPARE(dialogs.requests.size(), asked + 1);
    QCOMPARE(dialogs.requests.back().purpose, Purpose::Save);
    QCOMPARE(dialogs.requests.back().folder, FolderSetting(Path(QStringLiteral("a"))));
    QCOMPARE(ReadAll(customer), customerBytes);
    QCOMPARE(ReadAll(entry), entryBytes);

    const QByteArray shown = ImageBytes(*window);
    dialogs.answers << Path(QStringLiteral("b/new"));
    Trigger(*window, "N2");
    // The image shown goes to the new file, which from now on is the current one.
    QCOMPARE(FileImage(Path(QStringLiteral("b/new.cf8"))), shown);
    QCOMPARE(window->windowTitle(), TitleFor(Path(QStringLiteral("b/new.cf8"))));
    QCOMPARE(ReadAll(customer), customerBytes);
    QCOMPARE(ReadAll(entry), entryBytes);
}

void WindowFilesTest::loopListThatCannotBeShown_data()
{
    // The text of a script that takes the place of xdg-open, or nothing for a system without one.
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("reason");
    // The desktop's own opener, as xdg-open answers on a system without a text viewer.
    QTest::newRow("no viewer") << "#!/bin/sh\nexit 3\n" << "нет программы для просмотра файлов этого типа";
    QTest::newRow("no opener at all") << QString() << "не удалось запустить xdg-open";
}

void WindowFilesTest::loopListThatCannotBeShown()
{
#ifdef Q_OS_WIN
    QSKIP("The opener made to fail here is xdg-open, Linux's.");
#else
    QFETCH(QString, opener);
    QFETCH(QString, reason);
    const QString bin = Path(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    if (!opener.isEmpty()) {
        const QString script = QDir(bin).filePath(QStringLiteral("xdg-open"));
        WriteBytes(script, opener.toUtf8());
        // The script can be started only when it is marked as executable for its owner.
        QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
    }
    const QByteArray savedPath = qgetenv("PATH");
    // With just this folder in PATH the system's own xdg-open is out of reach. The script still
    // runs, because it names its shell by an absolute path.
    qputenv("PATH", QFile::encodeName(bin));
    auto window = StartWindow();
    Questions questions;

    Trigger(*window, "N10");
    // The opener is a process of its own, so its failure may come some time after the action. PATH
    // is put back only when the question has been asked.
    QTRY_COMPARE(questions.asked.size(), std::size_t(1));
    qputenv("PATH", savedPath);

    // The box says where the file is and why it is not shown; the file is there.
    const QString fileName = QDir(Path(QStringLiteral("program"))).filePath(QStringLiteral("Shlf.txt"));
    const kv717::UserMessage &message = questions.asked.front().message;
    QVERIFY2(message.text.contains(QDir::toNativeSeparators(fileName)), qPrintable(message.text));
    QVERIFY2(message.text.contains(reason), qPrintable(message.text));
    // That the report cannot be shown does not mean that it was not written.
    QVERIFY(ReadBytes(fileName).startsWith(kv717::ToCp1251(QStringLiteral("      Конфигурация шлейфов"))));
#endif
}

void WindowFilesTest::loopListNotShownOffersItsFolder()
{
    if (!ProgramFolderOwnerTold())
        QSKIP("This system tells no owner of the program's folder.");
    const QString fileName = QDir(Path(QStringLiteral("program"))).filePath(QStringLiteral("Shlf.txt"));
    QStringList asked;
    kv717app::SetDesktopOpenHook([&asked, fileName](const QString &name) {
        asked << name;
        // The hook refuses the report itself and accepts anything else, so asking for the folder
        // succeeds.
        return name == fileName ? QStringLiteral("нет программы для просмотра файлов этого типа") : QString();
    });
    auto window = StartWindow();
    Questions questions;
    // 0 is "Показать в папке". The other button, OK, would end the matter there.
    questions.answers << 0;
    MessageCatcher messages;

    Trigger(*window, "N10");
    // The hook refers to a local list and has to go before a check can end the test.
    kv717app::SetDesktopOpenHook({});

    QCOMPARE(questions.asked.size(), std::size_t(1));
    QCOMPARE(questions.asked.front().buttons, (QStringList{QStringLiteral("Показать в папке"), QStringLiteral("OK")}));
    QVERIFY(questions.asked.front().message.text.startsWith(
        QStringLiteral("Список шлейфов записан в файл\r\n%1\r\n").arg(QDir::toNativeSeparators(fileName))));
    // The file manager is asked for the file's folder, and it showed it: no further box.
    QCOMPARE(asked, (QStringList{fileName, QFileInfo(fileName).absolutePath()}));
    QVERIFY(messages.messages.empty());
}

void WindowFilesTest::loopListSavedAs_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("offered");
    // The site's name becomes the file's name, with its straight quotes turned into angle quotes,
    // since Windows allows no straight ones in a file name.
    QTest::newRow("8-loop model, quoted site") << "KV717ZH8" << "Склад \"Восток\"" << "Склад «Восток».txt";
    // Without a site name the list is offered under the name it has beside the program.
    QTest::newRow("2-loop expander, no site") << "KV717Q2" << "" << "Shlf.txt";
}

void WindowFilesTest::loopListSavedAs()
{
    QFETCH(QString, model);
    QFETCH(QString, site);
    QFETCH(QString, offered);
    auto window = StartWindow({{QStringLiteral("devicetype"), model}});
    window->State().Card.SetField(kv717::CardField::Name, site);
    const QString fileName = Path(QStringLiteral("list.txt"));
    DialogAnswers dialogs({fileName});
    MessageCatcher messages;
    DesktopCatcher desktop;

    Trigger(*window, "SaveLoopListItem");

    QCOMPARE(dialogs.requests.size(), std::size_t(1));
    QCOMPARE(dialogs.requests.front().purpose, kv717app::FileDialogRequest::Purpose::Save);
    // For this dialog the folder of the request carries the offered file name as well, so the end
    // of it is compared.
    QVERIFY2(dialogs.requests.front().folder.endsWith(QLatin1Char('/') + offered),
             qPrintable(dialogs.requests.front().folder));
    QVERIFY(messages.messages.empty());
    // Saving the list under a chosen name does not show it, unlike the report.
    QVERIFY(desktop.opened.isEmpty());
    // The same bytes as the list beside the program.
    const std::optional<QString> text = kv717::LoopListText(window->State().TxFrame, *window->State().Model());
    QVERIFY(text);
    QCOMPARE(ReadBytes(fileName), kv717::ReportFileBytes(*text));
    QCOMPARE(window->StatusText(), QStringLiteral("Список шлейфов сохранён: %1").arg(QDir::toNativeSeparators(fileName)));
}

namespace {

/// The places of the toolkit's own dialog's side bar, looked into while it is open, then cancelled.
QStringList SideBarPlaces(kv717app::FileDialogRequest::Purpose purpose, const QString &folder)
{
    QStringList places;
    // The timer fires once the dialog's event loop runs, as AskFileName does not return before the
    // dialog is closed. The list is captured by reference and is still alive then.
    QTimer::singleShot(0, [&places] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Qt gives the side bar of its own file dialog this object name. The places are read
        // through its model, as the user sees them.
        if (auto *sidebar = dialog->findChild<QAbstractItemView *>(QStringLiteral("sidebar"))) {
            for (int row = 0; row < sidebar->model()->rowCount(); ++row)
                places << sidebar->model()->index(row, 0).data().toString();
        }
        dialog->reject();
    });
    kv717app::FileDialogRequest request;
    request.purpose = purpose;
    request.folder = folder;
    // The dialog was rejected, so a name that comes back anyway is marked in the result, and a
    // test can look for the mark.
    if (!kv717app::AskFileName(nullptr, request).isEmpty())
        places << QStringLiteral("(not cancelled)");
    return places;
}

} // namespace

void WindowFilesTest::openDialogNamesTheJournal()
{
    const QStringList opening = SideBarPlaces(kv717app::FileDialogRequest::Purpose::Open, m_dir->path());
    QVERIFY2(opening.contains(QStringLiteral("Журнал")), qPrintable(opening.join(QLatin1Char(','))));
    // The place is shown under its Russian name, so the bare name of the folder must not appear.
    QVERIFY(!opening.contains(QStringLiteral("journal")));
    // The toolkit keeps the side bar's places for its next dialog; one that saves leaves the journal out.
    const QStringList saving = SideBarPlaces(kv717app::FileDialogRequest::Purpose::Save, m_dir->path());
    QVERIFY2(!saving.contains(QStringLiteral("Журнал")) && !saving.contains(QStringLiteral("journal")),
             qPrintable(saving.join(QLatin1Char(','))));
    QVERIFY(!saving.contains(QStringLiteral("(not cancelled)")));
}

void WindowFilesTest::saveIntoJournalRefused_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("name");
    QTest::newRow("save as") << "N3" << "my-copy.cf8";
    // The rule holds for other files too, not just for configurations.
    QTest::newRow("card as PDF") << "SaveCardPdfItem" << "card.pdf";
}

void WindowFilesTest::saveIntoJournalRefused()
{
    QFETCH(QString, action);
    QFETCH(QString, name);
    // A configuration opened from the journal: the dialog that saves starts elsewhere.
    kv717::Journal journal;
    QCOMPARE(journal.RecordState(MarkedState(QStringLiteral("KV717ZH8"), 3), kv717::JournalEvent::Read), std::nullopt);
    const QString entry = journal.Entries().front().path;
    const QString intoJournal = QDir(kv717::Journal::DefaultFolder()).filePath(name);
    const QString elsewhere = Path(name);
    // The three answers in order: the entry to open, a name inside the journal that is refused,
    // and a name outside it that is accepted.
    DialogAnswers dialogs({entry, intoJournal, elsewhere});
    MessageCatcher messages;
    auto window = StartWindow();
    Trigger(*window, "N4");
    QCOMPARE(ImageBytes(*window), FileImage(entry));
    Find<QAction>(window.get(), action)->trigger();

    // Refused with the reason, then asked again.
    QCOMPARE(dialogs.requests.size(), std::size_t(3));
    QVERIFY(!kv717app::InJournalFolder(dialogs.requests[1].folder));
    QVERIFY(dialogs.requests[1].places.isEmpty());
    QCOMPARE(messages.messages.size(), std::size_t(1));
    QVERIFY2(messages.messages.front().text.startsWith(QStringLiteral("В папку журнала сохранять нельзя")),
             qPrintable(messages.messages.front().text));
    // The box shows the refused path in full, in its detail.
    QCOMPARE(messages.messages.front().detail, QDir::toNativeSeparators(intoJournal));
    QVERIFY(!QFile::exists(intoJournal));
    QVERIFY(QFile::exists(elsewhere));
}

// Makes the application object, runs the slots and returns the number of failures. The class with
// Q_OBJECT stands in this source file and not in a header, so the code generated for it has to be
// included below.
QTEST_MAIN(WindowFilesTest)
#include "tst_window_files.moc"
