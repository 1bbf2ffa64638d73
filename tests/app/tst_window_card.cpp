// The object card from the window: its two "Файл" items, the PDF saved through
// the file dialog, and the device's version, which only a Read of this session gives.

#include "WindowFixture.h"

#include "ExchangeTestData.h"
#include "FakePort.h"

#include "app/dialogs/FileDialogs.h"
#include "documents/ConfigFile.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace fixture;
using namespace kv717::test;

namespace {

// The 7 is the version number handed to ReplyOf in versionOnlyAfterRead. The label and value cells
// are matched together, so a 7 elsewhere in the card does not count.
const QString VersionRow = QStringLiteral("<td class=\"label\"><b>Версия прибора</b></td><td>7</td>");

/// Answers the file dialogs with one path and keeps what was asked.
class DialogAnswer {
public:
    explicit DialogAnswer(const QString &path)
    {
        // The hook keeps this object's address and its own copy of the path. That is why the class
        // can't be copied and why the destructor has to take the hook out before the requests
        // vector goes.
        kv717app::SetFileDialogHook([this, path](const kv717app::FileDialogRequest &request) {
            requests.push_back(request);
            return path;
        });
    }
    ~DialogAnswer() { kv717app::SetFileDialogHook({}); }
    DialogAnswer(const DialogAnswer &) = delete;
    DialogAnswer &operator=(const DialogAnswer &) = delete;

    std::vector<kv717app::FileDialogRequest> requests;
};

} // namespace

class WindowCardTest : public QObject {
    Q_OBJECT
private slots:
    // One temporary folder serves the whole class, so files of earlier tests and rows are still
    // there. Each test has to use a file name of its own.
    void init() { QVERIFY(m_dir.isValid()); }
    void itemsFollowTheJournal();
    void savesPdf();
    void unwritableFolderSaysSo();
    void pdfOverAFileAsksFirst_data();
    void pdfOverAFileAsksFirst();
    void versionOnlyAfterRead_data();
    void versionOnlyAfterRead();

private:
    QTemporaryDir m_dir;
};

// Separators are written as "|", so one comparison covers the items, their order and the place of
// the divider. A new item in this menu has to be added to the expected list.
void WindowCardTest::itemsFollowTheJournal()
{
    auto window = StartWindow();
    QStringList names;
    for (const QAction *action : Find<QMenu>(window.get(), "N1")->actions())
        names << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
    QCOMPARE(names, (QStringList{"N4", "N2", "N3", "JournalItem", "PrintCardItem", "SaveCardPdfItem", "SitesItem",
                                 "SaveTemplateItem", "NewFromTemplateItem", "|", "N8"}));
}

void WindowCardTest::savesPdf()
{
    auto window = StartWindow({{QStringLiteral("devicetype"), ZC8}});
    // The name holds characters that a file name can't take as they stand: the proposal turns the
    // straight quotes into «» and the slash into a hyphen.
    window->State().Card.SetField(kv717::CardField::Name, QStringLiteral("Склад \"Север\"/2"));
    const QString path = m_dir.filePath(QStringLiteral("card.pdf"));
    // The answer and the catcher have to be in place before the trigger, because the dialog is
    // asked for and answered inside it.
    DialogAnswer dialog(path);
    MessageCatcher boxes;
    Find<QAction>(window.get(), "SaveCardPdfItem")->trigger();
    QCOMPARE(dialog.requests.size(), std::size_t(1));
    QCOMPARE(dialog.requests[0].purpose, kv717app::FileDialogRequest::Purpose::Save);
    // The request's folder field carries the full proposed path, file name included, so its end is
    // compared below.
    QVERIFY(dialog.requests[0].filter.contains(QStringLiteral("(*.pdf)")));
    // The object's name proposes the file's, without the quotes and the folder separator it holds.
    QVERIFY2(dialog.requests[0].folder.endsWith(QStringLiteral("/Склад «Север»-2.pdf")),
             qPrintable(dialog.requests[0].folder));
    QVERIFY(boxes.messages.empty());
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().startsWith("%PDF-"));
    QCOMPARE(window->StatusText(), QStringLiteral("Карточка объекта сохранена: %1").arg(QDir::toNativeSeparators(path)));
}

void WindowCardTest::unwritableFolderSaysSo()
{
    auto window = StartWindow();
    // The folder "missing" is not created, so the save fails whatever rights the test runs with.
    // Removing write permission would not stop a superuser.
    const QString path = m_dir.filePath(QStringLiteral("missing/card.pdf"));
    DialogAnswer dialog(path);
    MessageCatcher boxes;
    Find<QAction>(window.get(), "SaveCardPdfItem")->trigger();
    QCOMPARE(boxes.messages.size(), std::size_t(1));
    // The first line of the message is fixed text. The rest is only searched for the folder's
    // name, since the wording of the reason is left open.
    QVERIFY(boxes.messages.front().text.startsWith(QStringLiteral("Невозможно сохранить карточку объекта\r\n")));
    QVERIFY(boxes.messages.front().text.contains(QStringLiteral("missing")));
    QVERIFY(!QFile::exists(path));
}

void WindowCardTest::pdfOverAFileAsksFirst_data()
{
    QTest::addColumn<bool>("there");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("written");
    // No question is expected for a new file, so -1 stands for no button.
    QTest::newRow("a new file") << false << -1 << true;
    // The answers are positions in the button list: 0 is «Заменить» and 1 is «Отмена».
    QTest::newRow("replaced") << true << 0 << true;
    QTest::newRow("kept") << true << 1 << false;
}

void WindowCardTest::pdfOverAFileAsksFirst()
{
    QFETCH(bool, there);
    QFETCH(int, answer);
    QFETCH(bool, written);
    // The row's tag goes into the name, as in "shop kept.pdf", so a PDF written by one row can't
    // pass for an existing file in the next.
    const QString path = m_dir.filePath(QStringLiteral("shop %1.pdf").arg(QTest::currentDataTag()));
    if (there) {
        // The inner block closes the file, and so flushes it, before the window looks at the path.
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("the customer's signed copy") > 0);
    }
    auto window = StartWindow();
    DialogAnswer dialog(path);
    MessageCatcher boxes;
    QList<kv717::UserMessage> asked;
    kv717app::SetQuestionHook([&](const kv717::UserMessage &message, const QStringList &buttons) {
        asked << message;
        // The row's answer is given only for exactly these two buttons in this order. Other
        // buttons get -1, so a changed question can't pass as a valid choice.
        return buttons == QStringList{QStringLiteral("Заменить"), QStringLiteral("Отмена")} ? answer : -1;
    });
    Find<QAction>(window.get(), "SaveCardPdfItem")->trigger();
    // The hook refers to local variables, so it is removed before the first check that could leave
    // the function.
    kv717app::SetQuestionHook({});

    QCOMPARE(asked.size(), there ? 1 : 0);
    if (there)
        QCOMPARE(asked.front().detail, QDir::toNativeSeparators(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // In the "kept" row the file still starts with the customer's text, so the comparison is false
    // against false.
    QCOMPARE(file.readAll().startsWith("%PDF-"), written);
    QCOMPARE(window->StatusText().startsWith(QStringLiteral("Карточка объекта сохранена: ")), written);
    // Declining to replace is a choice and not an error, so no message may appear in that row
    // either.
    QVERIFY(boxes.messages.empty());
}

void WindowCardTest::versionOnlyAfterRead_data()
{
    QTest::addColumn<QString>("after");
    QTest::newRow("a model chosen") << "model";
    QTest::newRow("a file opened") << "open";
}

void WindowCardTest::versionOnlyAfterRead()
{
    // The version belongs to the image a Read brought, so a fresh or opened image has none.
    QFETCH(QString, after);
    // The port is declared before the window, so it is destroyed after it and the window's pointer
    // to it stays valid.
    FakePort port;
    auto window = StartWindow({{QStringLiteral("devicetype"), ZC8}});
    window->SetCommPort(&port);
    window->Exchange().setTimings(Shortened);
    // Checked before the Read as well, so the version found later can only have come from the
    // reply.
    QVERIFY(!window->CardHtml().contains(QStringLiteral("Версия прибора")));

    QVERIFY(Click(Find<QPushButton>(window.get(), "ButtonRead")));
    port.deliver(ReplyOf(ZC8, FactoryImage(ZC8), 0, 7));
    // This runs the event loop until the exchange ends. A direct check would look at the card
    // before the reply is taken in.
    QTRY_VERIFY(!window->Exchange().isBusy());
    QVERIFY2(window->CardHtml().contains(VersionRow), qPrintable(window->CardHtml()));

    if (after == QLatin1String("model")) {
        QVERIFY(ChooseModel(*window, ZH8));
    } else {
        // The file is for the same ZC8 as the Read, so the version has to go because the image was
        // replaced, not because the model changed.
        const QString file = m_dir.filePath(QStringLiteral("site.cf8"));
        kv717::ProgramState state;
        kv717::LoadDefaultImage(state, ZC8);
        QVERIFY(!kv717::WriteConfigFile(file, state));
        DialogAnswer dialog(file);
        Find<QAction>(window.get(), "N4")->trigger();
        QCOMPARE(window->State().CurrentFileName, file);
    }
    QVERIFY(!window->CardHtml().contains(QStringLiteral("Версия прибора")));
}

QTEST_MAIN(WindowCardTest)
#include "tst_window_card.moc"
