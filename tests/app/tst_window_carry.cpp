// The window's carry to another model and its templates, driven by object name
// offscreen: the report's dialog, the result opened unnamed under the new model,
// templates saved, started from (without the site's own fields) and applied in part.

#include "WindowFixture.h"
#include "SerialSimProcess.h"

#include "app/dialogs/FileDialogs.h"
#include "documents/ConfigFile.h"
#include "journal/Journal.h"
#include "library/TemplateStore.h"
#include "link/ExchangeTexts.h"
#include "model/DeviceCatalogue.h"
#include "model/ImageSettings.h"
#include "model/SettingsText.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

using namespace fixture;

namespace {

// Each line reads "place: setting: value". The lines mix device settings, the site's own name,
// address and phone, and a zone name, because the tests treat these differently: a carry to the Q2
// drops loop 3 and the zone expanders, and a template leaves out the site's three fields but keeps
// the zone name.
constexpr char SiteSettings[] =
    "Прибор, шлейф 1 (зона 01): тип: Охранный\n"
    "Прибор, шлейф 3 (зона 03): тип: Охранный\n"
    "Зонные расширители: расширитель 2: вкл\n"
    "Расширитель 2, шлейф 3 (зона 19): тип: Пожарный\n"
    "Объект: название: Аптека 1\n"
    "Объект: адрес: ул. Мира, 3\n"
    "Объект: телефон: 22-33-44\n"
    "Прибор, шлейф 1 (зона 01): название: Вход\n";

/// Acts on the modal dialog of this object name once it is shown; it is rejected if the action leaves it open.
void WhenShown(const QString &name, std::function<void(QDialog *)> act)
{
    // The timer lives on the heap because this function returns before the dialog exists. The
    // caller then triggers an action that blocks inside the modal dialog, and the dialog's own
    // event loop fires the timer.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, name, act] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Other modal dialogs are passed over, so several waits can be armed at once, each for its
        // own name.
        if (!dialog || dialog->objectName() != name)
            return;
        // Stopped before the action runs, because the action may process events itself and a
        // second timeout would run it again on the same dialog.
        poll->stop();
        poll->deleteLater();
        act(dialog);
        // A dialog left open would keep the triggering call from returning, and the test would
        // hang.
        if (dialog->isVisible())
            dialog->reject();
    });
    poll->start(10);
}

QPushButton *Button(QDialog *dialog, const char *name) { return Find<QPushButton>(dialog, QString::fromLatin1(name)); }

void Trigger(TForm1 &window, const char *action) { Find<QAction>(&window, QString::fromLatin1(action))->trigger(); }

QStringList Column(QTreeWidget *list, int column)
{
    // Only top-level rows are read, in the order shown.
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

// Looks the setting up in the describer's list for the current image, so the state must already
// have a model. An unknown place or name gives an empty string, which fails a comparison with an
// expected value.
QString ShownValue(const kv717::ProgramState &state, const QString &place, const QString &name)
{
    for (const kv717::Setting &setting : kv717::DescribeImage(*state.Model(), state.ConfigImage())) {
        if (setting.place == place && setting.name == name)
            return setting.value;
    }
    return {};
}

} // namespace

class TestWindowCarry : public QObject {
    Q_OBJECT

private slots:
    void init();
    // A failed check returns from its test at once, so a hook set there is cleared here and can't
    // answer the dialogs of the next test.
    void cleanup() { kv717app::SetFileDialogHook({}); }
    void carriedToQ2OpensUnnamed();
    void templatesStartNewSites();
    void applyTemplateInPart();
    void templateDeletedWhileListed();
    void otherModelBoxCarriesTheFile();

private:
    /// A window showing the site's ZC8 file.
    std::unique_ptr<TForm1> SiteWindow();
    // Shared by all tests of the class, while init writes the site's file anew before each one.
    QTemporaryDir m_dir;
    QString m_site;
};

void TestWindowCarry::init()
{
    QVERIFY(m_dir.isValid());
    // Templates outlive a window, and the tests count them and pick them by row, so each test has
    // to start from an empty store.
    QDir(kv717::TemplateStore::DefaultFolder()).removeRecursively();
    kv717::ProgramState state;
    kv717::LoadDefaultImage(state, QStringLiteral("KV717ZC8"));
    // The call returns a problem if there is one, so the negation means that every line was
    // accepted.
    QVERIFY(!kv717::ApplySettingsText(*state.Model(), state.ConfigImage(), state.Card, SiteSettings));
    m_site = m_dir.filePath(QStringLiteral("аптека.cf8"));
    QFile file(m_site);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is closed when init returns, so the bytes are on disk before SiteWindow opens it.
    file.write(kv717::ConfigFileBytes(state));
}

// Opens the file through the menu action and not by filling the state, so the current file name
// and the model are set as they are for a user. The hook answers that one dialog and is gone when
// the window is handed over.
std::unique_ptr<TForm1> TestWindowCarry::SiteWindow()
{
    auto window = StartWindow();
    const QString site = m_site;
    kv717app::SetFileDialogHook([site](const kv717app::FileDialogRequest &) { return site; });
    Trigger(*window, "N4");
    kv717app::SetFileDialogHook({});
    return window;
}

void TestWindowCarry::carriedToQ2OpensUnnamed()
{
    auto window = SiteWindow();
    QCOMPARE(window->State().CurrentDevice, QStringLiteral("KV717ZC8"));
    const QString report = m_dir.filePath(QStringLiteral("report.html"));
    // The name for the report is asked for while the carry dialog is open, so this answer has to
    // be ready before the action is triggered.
    kv717app::SetFileDialogHook([report](const kv717app::FileDialogRequest &) { return report; });
    QStringList firstRows;
    QStringList droppedOnly;
    WhenShown(QStringLiteral("CarryDialog"), [&](QDialog *dialog) {
        // A failed check here leaves only the lambda. WhenShown then rejects the dialog, and the
        // comparisons after the trigger fail on the empty lists.
        QVERIFY(Choose(Find<QComboBox>(dialog, "CarryTargetBox"), kv717::ModelOf(kv717::ModelKey::Q2).Caption()));
        auto *list = Find<QTreeWidget>(dialog, "CarryReportList");
        // Entries 0 to 3 are the places of the first four rows and entries 4 to 7 what became of
        // them, so mid(4) below yields the four outcomes. They are taken before the filter changes
        // what the list shows.
        firstRows = Column(list, 1).mid(0, 4) + Column(list, 0).mid(0, 4);
        QVERIFY(Choose(Find<QComboBox>(dialog, "CarryFilterBox"), QStringLiteral("Отброшенные")));
        droppedOnly = Column(list, 0);
        // If the filter works, all its rows carry the same word and one entry remains. A row of
        // another kind would leave a second.
        droppedOnly.removeDuplicates();
        // The report is saved first, while the dialog is still open and before the carry is
        // accepted.
        Button(dialog, "SaveCarryReportButton")->click();
        Button(dialog, "CarryButton")->click();
    });
    Trigger(*window, "CarryItem");

    // The set settings the Q2 has no place for come first.
    QVERIFY2(firstRows.contains(QStringLiteral("Прибор, шлейф 3 (зона 03)")), qPrintable(firstRows.join(u',')));
    QVERIFY(firstRows.contains(QStringLiteral("Зонные расширители")));
    QCOMPARE(firstRows.mid(4), QStringList(4, QStringLiteral("отброшено")));
    QCOMPARE(droppedOnly, QStringList{QStringLiteral("отброшено")});

    const kv717::ProgramState &state = window->State();
    QCOMPARE(state.CurrentDevice, QStringLiteral("KV717Q2"));
    QCOMPARE(ShownValue(state, QStringLiteral("Прибор, шлейф 1 (зона 01)"), QStringLiteral("тип")), QStringLiteral("Охранный"));
    QCOMPARE(state.Card.Field(kv717::CardField::Address), QStringLiteral("ул. Мира, 3"));
    QCOMPARE(state.Card.ZoneName(1), QStringLiteral("Вход"));
    // The result has no file name and the title ends in a star, so the carried settings count as
    // unsaved and are not tied to the ZC8 file they came from.
    QVERIFY(state.CurrentFileName.isEmpty());
    QVERIFY2(window->windowTitle().endsWith(u'*'), qPrintable(window->windowTitle()));
    // The model box has to follow the state, or the window would show one model while holding
    // another's image.
    QCOMPARE(Find<QComboBox>(window.get(), "DeviceTypeList")->currentIndex(), kv717::CatalogueIndexOf(state.CurrentDevice));

    QFile saved(report);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(saved.readAll());
    QVERIFY(html.contains(QStringLiteral("Перенос настроек KV717ZC8 → KV717Q2")));
    QVERIFY(html.contains(QStringLiteral("Расширитель 2, шлейф 3 (зона 19)")));

    const QList<kv717::JournalEntry> entries = kv717::Journal().Entries();
    QVERIFY(!entries.isEmpty());
    QCOMPARE(entries.first().event, QStringLiteral("carried"));
    // The state no longer names the source file, but the journal entry still does.
    QCOMPARE(entries.first().source, m_site);
}

void TestWindowCarry::templatesStartNewSites()
{
    auto window = SiteWindow();
    // The same name is given twice. Round 0 expects no message and round 1 exactly one, which is
    // why the round number is the expected count and the catcher is new each time.
    for (int round = 0; round < 2; ++round) {
        WhenShown(QStringLiteral("TemplateNameDialog"), [](QDialog *dialog) {
            auto *ask = qobject_cast<QInputDialog *>(dialog);
            // The slash tests a name that can't be a file name as it stands, yet it has to come
            // back unchanged in the list.
            ask->setTextValue(QStringLiteral("Аптеки/сеть"));
            ask->accept();
        });
        MessageCatcher boxes;
        QuestionCloser closer(boxes);
        Trigger(*window, "SaveTemplateItem");
        // The second time the name is taken: asked, and «Отмена» keeps the first.
        QCOMPARE(boxes.messages.size(), std::size_t(round));
    }
    QCOMPARE(kv717::TemplateStore().List().size(), 1);

    // Three sites are started in the same window, so each round also checks that the address and
    // file name of the round before do not show up in the new one.
    for (int site = 0; site < 3; ++site) {
        QString listed;
        QString preview;
        WhenShown(QStringLiteral("TemplatesDialog"), [&](QDialog *dialog) {
            auto *list = Find<QListWidget>(dialog, "TemplateList");
            listed = list->item(0)->text();
            preview = Find<QPlainTextEdit>(dialog, "TemplatePreview")->toPlainText();
            Button(dialog, "TakeTemplateButton")->click();
        });
        Trigger(*window, "NewFromTemplateItem");
        QCOMPARE(listed, QStringLiteral("Аптеки/сеть — KV717ZC8"));
        QVERIFY2(preview.contains(QStringLiteral("Прибор, шлейф 3 (зона 03): тип: Охранный")), qPrintable(preview));
        const kv717::ProgramState &state = window->State();
        QCOMPARE(state.CurrentDevice, QStringLiteral("KV717ZC8"));
        QCOMPARE(ShownValue(state, QStringLiteral("Прибор, шлейф 3 (зона 03)"), QStringLiteral("тип")), QStringLiteral("Охранный"));
        QCOMPARE(state.Card.ZoneName(1), QStringLiteral("Вход"));
        // The template was saved from a site with all three fields filled, so empty values here
        // prove that they were left out.
        for (const kv717::CardField field : {kv717::CardField::Name, kv717::CardField::Address, kv717::CardField::Phone})
            QCOMPARE(state.Card.Field(field), QString());
        QVERIFY(state.CurrentFileName.isEmpty());
        // Each new site is an edit of its own, saved under a name of its own.
        window->State().Card.SetField(kv717::CardField::Address, QStringLiteral("ул. Новая, %1").arg(site));
        const QString out = m_dir.filePath(QStringLiteral("site%1.cf8").arg(site));
        // This answer stays set after the loop, and cleanup removes it.
        kv717app::SetFileDialogHook([out](const kv717app::FileDialogRequest &) { return out; });
        Trigger(*window, "N3");
        QVERIFY(QFile::exists(out));
    }
}

void TestWindowCarry::applyTemplateInPart()
{
    {
        kv717::ProgramState state;
        kv717::LoadDefaultImage(state, QStringLiteral("KV717ZC8"));
        QVERIFY(!kv717::ApplySettingsText(*state.Model(), state.ConfigImage(), state.Card, SiteSettings));
        // The template is put straight into the store, without a window, so the window started
        // below has seen nothing of the ZC8 site.
        QVERIFY(!kv717::TemplateStore().Add(QStringLiteral("Школа"), state, false));
    }
    auto window = StartWindow();
    // The window holds a ZH8 and the template a ZC8, so applying it has to carry the settings
    // across models as well.
    QVERIFY(ChooseModel(*window, QStringLiteral("KV717ZH8")));
    window->State().Card.SetField(kv717::CardField::Name, QStringLiteral("Школа 9"));
    QStringList places;
    QString carried;
    // Both waits are armed before the single trigger, because the second dialog follows the first
    // inside that same call.
    WhenShown(QStringLiteral("TemplatesDialog"), [](QDialog *dialog) { Button(dialog, "TakeTemplateButton")->click(); });
    WhenShown(QStringLiteral("ApplyTemplateDialog"), [&](QDialog *dialog) {
        // Polled once the chooser has gone.
        auto *list = Find<QTreeWidget>(dialog, "TemplateChangeList");
        // The places are read before any box is cleared, so they show the full offer.
        places = Column(list, 0);
        carried = Find<QLabel>(dialog, "ApplyTemplateCarried")->text();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            // Only loop 3 is refused. Loop 1 keeps its check mark, so the two together show that
            // the choice is made row by row.
            if (list->topLevelItem(i)->text(0) == QStringLiteral("Прибор, шлейф 3 (зона 03)"))
                list->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        }
        Button(dialog, "ApplyTemplateButton")->click();
    });
    Trigger(*window, "ApplyTemplateItem");

    QVERIFY2(places.contains(QStringLiteral("Прибор, шлейф 1 (зона 01)")), qPrintable(places.join(u',')));
    QVERIFY(places.contains(QStringLiteral("Прибор, шлейф 3 (зона 03)")));
    QVERIFY(!places.contains(QStringLiteral("Объект")));  // the site's own fields are not a template's
    QVERIFY2(carried.startsWith(QStringLiteral("Шаблон модели KV717ZC8 перенесён на KV717ZH8. Перенесено: ")), qPrintable(carried));
    QVERIFY2(carried.contains(QStringLiteral("из них заданных: 4")), qPrintable(carried));
    const kv717::ProgramState &state = window->State();
    const kv717::DeviceModel &zh8 = kv717::ModelOf(kv717::ModelKey::ZH8);
    QCOMPARE(ShownValue(state, QStringLiteral("Прибор, шлейф 1 (зона 01)"), QStringLiteral("тип")), QStringLiteral("Охранный"));
    const QList<kv717::Setting> factory = kv717::DescribeImage(zh8, zh8.defaultImage.data());
    // The expected value for the refused loop 3 is looked up in the ZH8's factory image, which the
    // window had before the template was applied. The lookup relies on the ZH8 describing a type
    // for this loop.
    const auto loop3 = std::find_if(factory.begin(), factory.end(), [](const kv717::Setting &s) {
        return s.place == QStringLiteral("Прибор, шлейф 3 (зона 03)") && s.name == QStringLiteral("тип");
    });
    QCOMPARE(ShownValue(state, loop3->place, loop3->name), loop3->value);
    // The name entered before the template was applied has to survive, while the zone name comes
    // from the template.
    QCOMPARE(state.Card.Field(kv717::CardField::Name), QStringLiteral("Школа 9"));
    QCOMPARE(state.Card.ZoneName(1), QStringLiteral("Вход"));
    QVERIFY(window->windowTitle().endsWith(u'*'));
}

void TestWindowCarry::templateDeletedWhileListed()
{
    kv717::ProgramState state;
    kv717::LoadDefaultImage(state, QStringLiteral("KV717LD"));
    const kv717::TemplateStore store;
    QVERIFY(!store.Add(QStringLiteral("А"), state, false));
    // This second template is the one at row 1 of the list, selected below.
    QVERIFY(!store.Add(QStringLiteral("Б"), state, false));
    auto window = StartWindow();
    QString preview;
    // It starts as true so that the final check fails if the dialog never appears and the action
    // never runs.
    bool takeEnabled = true;
    WhenShown(QStringLiteral("TemplatesDialog"), [&](QDialog *dialog) {
        // The file goes after the dialog has filled its list, so the row is still there to be
        // selected but has nothing behind it.
        QVERIFY(QFile::remove(QDir(store.folder()).filePath(kv717::TemplateStore::FileNameOf(QStringLiteral("Б")))));
        Find<QListWidget>(dialog, "TemplateList")->setCurrentRow(1);
        preview = Find<QPlainTextEdit>(dialog, "TemplatePreview")->toPlainText();
        takeEnabled = Button(dialog, "TakeTemplateButton")->isEnabled();
    });
    Trigger(*window, "NewFromTemplateItem");
    QCOMPARE(preview, QStringLiteral("Файл шаблона удалён."));
    QVERIFY(!takeEnabled);
}

// A Q8 stands where the file's ZH8 was: the box offers the carry, and the result writes.
void TestWindowCarry::otherModelBoxCarriesTheFile()
{
    // Declared before the window, so the simulated device is still running when the window is
    // destroyed.
    kv717::test::SerialSimProcess sim;
    QVERIFY(sim.start({"--model", "KV717Q8"}));
    kv717::ProgramState state;
    kv717::LoadDefaultImage(state, QStringLiteral("KV717ZH8"));
    QVERIFY(!kv717::ApplySettingsText(*state.Model(), state.ConfigImage(), state.Card,
                                      "Прибор, шлейф 3 (зона 03): тип: Охранный\nРасширители разделов: расширитель 2: вкл\n"));
    QFile file(m_site);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(kv717::ConfigFileBytes(state));
    // Closed by hand because the object stays in scope while SiteWindow reads the same file.
    file.close();
    auto window = SiteWindow();
    auto *port = Find<QComboBox>(window.get(), "PortNameBox");
    port->clearEditText();
    QTest::keyClicks(port->lineEdit(), sim.path());

    std::vector<kv717::UserMessage> asked;
    QStringList offered;
    // Returning 0 picks the first button, the one that offers the carry.
    kv717app::SetQuestionHook([&](const kv717::UserMessage &message, const QStringList &buttons) {
        asked.push_back(message);
        offered = buttons;
        return 0;
    });
    // The hook refers to local variables and the checks below can return early. The guard is
    // declared after those variables, so it removes the hook before they are destroyed.
    const auto unhook = qScopeGuard([] { kv717app::SetQuestionHook({}); });
    QString preferred;
    WhenShown(QStringLiteral("CarryDialog"), [&](QDialog *dialog) {
        // Read before anything is chosen, so it shows which target the dialog proposes by itself:
        // the model that answered on the port.
        preferred = Find<QComboBox>(dialog, "CarryTargetBox")->currentData().toString();
        Button(dialog, "CarryButton")->click();
    });
    QVERIFY(Click(Find<QPushButton>(window.get(), "ButtonWrite")));
    // Both conditions are needed: an idle exchange alone does not show that the carry has been
    // accepted and the window has changed model.
    QTRY_VERIFY_WITH_TIMEOUT(!window->Exchange().isBusy() && window->State().CurrentDevice == QStringLiteral("KV717Q8"), 20000);

    QCOMPARE(asked.size(), std::size_t(1));
    QCOMPARE(asked.front().text, kv717::exchange::OtherModelMessage(QStringLiteral("KV717Q8"), QStringLiteral("KV717ZH8")).text);
    QCOMPARE(asked.front().caption, QStringLiteral("Другой тип прибора"));
    QCOMPARE(offered, (QStringList{QStringLiteral("Перенести настройки файла на этот прибор..."), QStringLiteral("OK")}));
    QCOMPARE(preferred, QStringLiteral("KV717Q8"));

    // After the carry the models agree, so the second write has to finish without a message.
    // Messages are caught only from here on.
    MessageCatcher boxes;
    QVERIFY(Click(Find<QPushButton>(window.get(), "ButtonWrite")));
    QTRY_VERIFY_WITH_TIMEOUT(!window->Exchange().isBusy(), 20000);
    // front() on an empty vector is undefined, so the text is taken only when there is a message.
    QVERIFY2(boxes.messages.empty(), boxes.messages.empty() ? "" : qPrintable(boxes.messages.front().text));
    QCOMPARE(ShownValue(window->State(), QStringLiteral("Прибор, шлейф 3 (зона 03)"), QStringLiteral("тип")),
             QStringLiteral("Охранный"));
    const QList<kv717::JournalEntry> entries = kv717::Journal().Entries();
    // The journal also holds entries for the earlier steps, so the write is searched for and not
    // expected at a fixed position.
    QVERIFY(std::any_of(entries.begin(), entries.end(), [](const kv717::JournalEntry &e) {
        return e.event == QStringLiteral("written") && e.model == QStringLiteral("KV717Q8");
    }));
}

QTEST_MAIN(TestWindowCarry)
#include "tst_window_carry.moc"
