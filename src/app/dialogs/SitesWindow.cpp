/*
 * Shows a library of sites as three linked panes: the sites found, the versions of the chosen site
 * and the settings changed between versions. Search() reads the team marks, asks the index and
 * lets Relist() fill the first pane; from there ShowSite(), ShowChanges() and UpdateActions()
 * follow in that order. A row of a list stands for the entry of the same index in m_found, or in
 * m_versions and m_places, so lists and data have to change together. Without an index, before
 * Reload() or after it failed, the lists stay empty. Opening and comparing are only requested, by
 * signals that carry a file's path.
 */
#include "app/dialogs/SitesWindow.h"

#include "app/dialogs/DialogButtons.h"
#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/JournalWindow.h"
#include "app/dialogs/MessageBox.h"

#include "library/IndexUpkeep.h"
#include "library/SiteArchive.h"
#include "library/SiteHistory.h"
#include "model/ImageSettings.h"
#include "model/Settings.h"
#include "team/Settle.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace kv717app {
namespace {

// Used for showing only. Sorting goes by the ISO text in SortText(), since day-first text would
// put 01.12 before 02.01.
constexpr char TimeFormat[] = "dd.MM.yyyy HH:mm:ss";
// Typing goes on before the list follows it.
constexpr int SearchDelayMs = 250;
// A screenful and more at a time: scrolling to the end lists the next ones.
constexpr int ListedSites = 500;
// What the list shows at the window's first opening, screen permitting.
constexpr int ShownSites = 22;
// Version rows and change lines that the window's first height makes room for; nothing is cut off
// at these numbers.
constexpr int ShownVersions = 8;
constexpr int ShownChangeLines = 6;
constexpr char ArchiveCaption[] = "Объекты";

// The values are column numbers, so their order has to match the header labels in the constructor
// and the texts given to each row. The last value of each enum also ends the loops that add up the
// column widths.
enum SiteColumn { SiteName, SiteAddress, SiteAccount, SiteModels, SiteVisit, SiteMark, SiteGroup };
enum VersionColumn { VersionTime, VersionEvent, VersionModel, VersionPlace, VersionWho, VersionState, VersionSender };

// Where a site's row keeps the site's id, on the name column. The handlers read the id from there,
// and 0 stands for no site chosen.
constexpr int IdRole = Qt::UserRole;

// Turns a label made for the middle of a sentence into a column header; an empty text is returned
// as it is, since it has no first letter to change.
QString Capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// A version whose file is in order gets no words, so only the exceptions stand out in the column.
QString StateText(kv717::VersionState state)
{
    switch (state) {
    case kv717::VersionState::Present:
        return {};
    case kv717::VersionState::Missing:
        return QStringLiteral("нет файла");
    case kv717::VersionState::Changed:
        return QStringLiteral("файл изменён");
    }
    return {};
}

// The common look of both lists. Uniform row heights let the view measure one row instead of all,
// which holds as long as no row wraps its text.
QTreeWidget *Table(const QString &name, const QStringList &headers, QWidget *parent)
{
    auto *table = new QTreeWidget(parent);
    table->setObjectName(name);
    table->setRootIsDecorated(false);
    table->setUniformRowHeights(true);
    table->setAllColumnsShowFocus(true);
    table->setHeaderLabels(headers);
    table->header()->setStretchLastSection(true);
    return table;
}

/// A label whose letter moves the focus to buddy.
QLabel *Caption(const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

/// A pane of the window: its caption row above its list.
QWidget *Pane(QLayout *caption, QWidget *list)
{
    auto *pane = new QWidget;
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(caption);
    layout->addWidget(list, 1);
    return pane;
}

// Wraps a single caption in a layout, so that it fits Pane(), which takes the caption as a layout.
QLayout *Row(QWidget *widget)
{
    auto *row = new QHBoxLayout;
    row->addWidget(widget);
    return row;
}

/// The words of a site's state: not written to a device, diverged in the team library.
QString MarkText(const kv717::SiteSummary &site, const kv717::TeamMarks &marks)
{
    // Both marks can hold at once and are then joined with a comma; a site with neither gets an
    // empty cell.
    QStringList words;
    if (site.notWritten)
        words << kv717::NotWrittenMark();
    if (marks.diverged.contains(kv717::TeamMarks::SiteKey(site)))
        words << QStringLiteral("Расхождение");
    return words.join(QStringLiteral(", "));
}

/// The text a site is sorted by in a column; times sort as their ISO text.
QString SortText(const kv717::SiteSummary &site, int column, const kv717::TeamMarks &marks)
{
    // The result is not compared as it stands but goes through NaturalKey() first. The name column
    // takes the default branch.
    switch (column) {
    case SiteAddress:
        return site.card.Field(kv717::CardField::Address);
    case SiteAccount:
        return site.card.Field(kv717::CardField::Account);
    case SiteModels:
        return site.models.join(QLatin1Char(' '));
    case SiteVisit:
        // UTC with a fixed order of year, month, day and time, so later visits sort later, and a
        // change of the local clock does not disturb the order.
        return site.lastVisit.toUTC().toString(Qt::ISODateWithMs);
    case SiteMark:
        return MarkText(site, marks);
    case SiteGroup:
        return marks.groups.value(kv717::TeamMarks::SiteKey(site));
    default:
        return site.Title();
    }
}

/// A key whose plain comparison is the natural order of the text: letters in any case
/// alike ("ё" as "е"), numbers by their value, so "№17" comes before "№101". The
/// system's collation is not used: Wine's knows no numbers and misorders Cyrillic.
QString NaturalKey(const QString &text)
{
    QString key;
    key.reserve(text.size() + 8);
    for (qsizetype at = 0; at < text.size();) {
        if (!text[at].isDigit()) {
            // Letters are case folded, and U+0451 is replaced by U+0435: by its code the former
            // would sort after the whole Russian alphabet.
            const QChar letter = text[at].toCaseFolded();
            key += letter == QChar(0x0451) ? QChar(0x0435) : letter;
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < text.size() && text[end].isDigit())
            ++end;
        qsizetype first = at;
        // Leading zeros are skipped, but the last digit stays: "007" becomes "7" and "000" becomes
        // "0", so a number is not left without digits.
        while (first + 1 < end && text[first] == QLatin1Char('0'))
            ++first;
        // Below any letter, then the number's length, then its digits: a longer number is larger.
        key += QChar(0x0001);
        // For "17" the length sign is 0x22, for "101" it is 0x23, so 17 comes first although its
        // second digit is larger. Numbers of equal length are then decided by the digits that
        // follow.
        key += QChar(char16_t(0x0020 + end - first));
        key += QStringView(text).mid(first, end - first);
        at = end;
    }
    return key;
}

/// Sites in the column's order; ties in the order of name, address and account.
void SortSites(QList<kv717::SiteSummary> &sites, int column, Qt::SortOrder order, const kv717::TeamMarks &marks)
{
    // A site together with its finished keys, so that each key is made once and not again at every
    // comparison.
    struct Keyed {
        QStringList keys;
        kv717::SiteSummary site;
    };
    QList<Keyed> keyed;
    keyed.reserve(sites.size());
    for (kv717::SiteSummary &site : sites) {
        QStringList keys;
        // The chosen column comes first and the name, address and account after it. The lists of
        // keys are compared element by element, so a later key counts only where all earlier ones
        // are equal.
        for (const int by : {column, int(SiteName), int(SiteAddress), int(SiteAccount)})
            keys << NaturalKey(SortText(site, by, marks));
        // The site is moved out only after its keys were made from it; the list passed in is
        // emptied and refilled below.
        keyed.append({std::move(keys), std::move(site)});
    }
    const auto before = [](const Keyed &a, const Keyed &b) { return a.keys < b.keys; };
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) {
        // Descending order swaps the arguments instead of negating the result, because a
        // comparison has to be false for equal keys. The tie-breaking keys are turned round with
        // the column, and sites equal in all keys keep their order.
        return order == Qt::AscendingOrder ? before(a, b) : before(b, a);
    });
    sites.clear();
    for (Keyed &one : keyed)
        sites << std::move(one.site);
}

/// A file name made of the site's name, without the characters no system takes in one.
QString ArchiveName(const QString &title)
{
    QString name = title;
    // Each forbidden character becomes an underscore: "Дом 5/2" gives "Дом 5_2.zip". A name that
    // is blank after trimming is replaced by a general word, so the suggestion is never just an
    // extension.
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    name = name.trimmed();
    return (name.isEmpty() ? QStringLiteral("объект") : name) + QStringLiteral(".zip");
}

/// Why an archive was refused or not written, in the installer's words.
QString FaultText(kv717::ArchiveFault fault)
{
    // There is no default branch, so a compiler can warn about a fault added later without its
    // words. The last two cases leave the switch and share the sentence after it.
    switch (fault) {
    case kv717::ArchiveFault::Unreadable:
        return QStringLiteral("Это не архив zip, или он повреждён.");
    case kv717::ArchiveFault::ClimbsOut:
        return QStringLiteral("В архиве есть файл, путь которого ведёт за пределы архива.");
    case kv717::ArchiveFault::NotAFile:
        return QStringLiteral("В архиве есть ссылка или не обычный файл.");
    case kv717::ArchiveFault::TooLarge:
        return QStringLiteral("В архиве слишком много файлов, или они слишком велики.");
    case kv717::ArchiveFault::NotASite:
        return QStringLiteral("В архиве нет объекта этой программы.");
    case kv717::ArchiveFault::Newer:
        return QStringLiteral("Архив сделан более новой версией программы.");
    case kv717::ArchiveFault::BadVersion:
        return QStringLiteral("Версия в архиве повреждена: нет её файла, времени или события, либо файл не тот, что записан.");
    case kv717::ArchiveFault::NoSuchSite:
        return QStringLiteral("Этого объекта больше нет в библиотеке.");
    case kv717::ArchiveFault::WriteFailed:
    case kv717::ArchiveFault::None:
        break;
    }
    return QStringLiteral("Файл не записан.");
}

/// A file the archive could not be read from or written to, and why, in Russian.
QString FailureText(const kv717::FileFailure &failure)
{
    return QStringLiteral("%1: %2.").arg(QDir::toNativeSeparators(failure.path), kv717::SystemReasonRussian(failure.code));
}

} // namespace

// Saving to a file is worded here; every other event name is passed on to JournalEventText().
QString SiteEventText(const QString &eventName)
{
    return eventName == kv717::SavedEvent() ? QStringLiteral("сохранено в файл") : JournalEventText(eventName);
}

// Builds the window, its connections and its first size, but opens no library: the lists are
// filled when Reload() is called.
SitesWindow::SitesWindow(QString file, QWidget *parent)
    : QDialog(parent), m_file(std::move(file)), m_searchDelay(new QTimer(this)), m_search(new QLineEdit),
      m_note(new QLabel), m_count(new QLabel), m_panes(new QSplitter(Qt::Vertical)),
      m_sites(Table(QStringLiteral("SitesList"),
                    {QStringLiteral("Объект"), Capitalized(kv717::CardFieldLabel(kv717::CardField::Address)),
                     Capitalized(kv717::CardFieldLabel(kv717::CardField::Account)), QStringLiteral("Приборы"),
                     QStringLiteral("Последнее посещение"), QStringLiteral("Состояние"), QStringLiteral("Группа")},
                    this)),
      m_history(Table(QStringLiteral("SitesHistory"),
                      {QStringLiteral("Время"), QStringLiteral("Событие"), QStringLiteral("Прибор"),
                       QStringLiteral("Где"), QStringLiteral("Кто"), QStringLiteral("Файл"), QStringLiteral("Отправил")},
                      this)),
      m_changes(new QPlainTextEdit), m_open(new QPushButton(QStringLiteral("&Открыть"))),
      m_compare(new QPushButton(QStringLiteral("Сравнить с о&кном"))),
      m_compareDevice(new QPushButton(QStringLiteral("Сравнить с &прибором"))),
      m_export(new QPushButton(QStringLiteral("&Экспорт..."))), m_import(new QPushButton(QStringLiteral("Импо&рт..."))),
      m_sync(new QPushButton(QStringLiteral("&Синхронизировать"))), m_teamState(new QLabel), m_diverged(new QWidget)
{
    setObjectName(QStringLiteral("SitesWindow"));
    setWindowTitle(QStringLiteral("Объекты"));
    m_search->setObjectName(QStringLiteral("SitesSearch"));
    m_search->setClearButtonEnabled(true);
    m_search->setPlaceholderText(QStringLiteral("слова названия, адреса, договора, зон..."));
    m_note->setObjectName(QStringLiteral("SitesNote"));
    m_note->setWordWrap(true);
    m_note->hide();
    m_changes->setObjectName(QStringLiteral("SitesChanges"));
    m_changes->setReadOnly(true);
    m_changes->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab leaves the text for the buttons.
    m_changes->setTabChangesFocus(true);
    m_open->setObjectName(QStringLiteral("SitesOpen"));
    m_compare->setObjectName(QStringLiteral("SitesCompare"));
    m_compareDevice->setObjectName(QStringLiteral("SitesCompareDevice"));
    m_export->setObjectName(QStringLiteral("SitesExport"));
    m_export->setToolTip(QStringLiteral("Сохранить выбранный объект со всеми версиями в архив для коллеги"));
    m_import->setObjectName(QStringLiteral("SitesImport"));
    m_import->setToolTip(QStringLiteral("Добавить в библиотеку объект из архива коллеги"));
    m_sync->setObjectName(QStringLiteral("SitesSync"));
    m_sync->setToolTip(QStringLiteral("Отправить на сервер новые версии и взять версии коллег (F5)"));
    // The button, the state beside it and the key F5 belong to a team library. They stay out of
    // use until SetTeamState() gets a text.
    m_sync->hide();
    m_teamState->setObjectName(QStringLiteral("SitesTeamState"));
    m_teamState->hide();
    m_diverged->setObjectName(QStringLiteral("SitesDiverged"));
    // An empty container for now. ShowDiverged() fills and empties its layout as the chosen site
    // changes.
    m_diverged->hide();
    new QVBoxLayout(m_diverged);
    m_diverged->layout()->setContentsMargins(0, 0, 0, 0);
    connect(m_sync, &QPushButton::clicked, this, &SitesWindow::syncRequested);
    auto *syncKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // The shortcut exists from the start, so it asks whether the button has been shown.
    // isVisibleTo() tells a button hidden on its own account from one whose window is merely not
    // on the screen.
    connect(syncKey, &QShortcut::activated, this, [this] {
        if (m_sync->isVisibleTo(this))
            emit syncRequested();
    });
    m_count->setObjectName(QStringLiteral("SitesCount"));
    m_count->hide();
    m_panes->setObjectName(QStringLiteral("SitesPanes"));
    m_panes->setChildrenCollapsible(false);
    QHeaderView *order = m_sites->header();
    order->setSectionsClickable(true);
    order->setSortIndicatorShown(true);
    order->setSortIndicator(SiteName, Qt::AscendingOrder);
    // A click on a header sorts the sites already found again, without asking the index. The
    // versions are listed anew only if Relist() ended on another site.
    connect(order, &QHeaderView::sortIndicatorChanged, this, [this] {
        if (Relist())
            ShowSite();
    });
    // Reaching the lower end lists the next batch. A list without anything to scroll has its
    // maximum at 0, which the first condition keeps from counting as the end.
    connect(m_sites->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value > 0 && value == m_sites->verticalScrollBar()->maximum())
            ShowMore();
    });
    m_history->setSelectionMode(QAbstractItemView::ExtendedSelection);

    m_searchDelay->setSingleShot(true);
    m_searchDelay->setInterval(SearchDelayMs);
    connect(m_searchDelay, &QTimer::timeout, this, &SitesWindow::Search);
    // Every change of the text starts the timer again, so the search runs once, 250 ms after the
    // last key.
    connect(m_search, &QLineEdit::textChanged, m_searchDelay, qOverload<>(&QTimer::start));
    // Down from the words goes to the sites found, as in any search field.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        Search();
        m_sites->setFocus();
    });
    // The chain from a site to its versions and changes hangs on this signal. Code that blocks the
    // list's signals has to call ShowSite() itself.
    connect(m_sites, &QTreeWidget::currentItemChanged, this, &SitesWindow::ShowSite);
    connect(m_sites, &QTreeWidget::itemActivated, this, [this] { m_history->setFocus(); });
    connect(m_history, &QTreeWidget::itemSelectionChanged, this, &SitesWindow::ShowChanges);
    // Activating a version does the same as the open button, and OpenChosen() checks for itself
    // whether opening is allowed.
    connect(m_history, &QTreeWidget::itemActivated, this, &SitesWindow::OpenChosen);
    connect(m_open, &QPushButton::clicked, this, &SitesWindow::OpenChosen);
    connect(m_compare, &QPushButton::clicked, this, [this] {
        if (const QString place = ChosenPlace(); !place.isEmpty())
            emit compareRequested(place);
    });
    connect(m_compareDevice, &QPushButton::clicked, this, [this] {
        if (const QString place = ChosenPlace(); !place.isEmpty())
            emit compareWithDeviceRequested(place);
    });
    connect(m_export, &QPushButton::clicked, this, &SitesWindow::ExportSite);
    connect(m_import, &QPushButton::clicked, this, &SitesWindow::ImportSite);

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(Caption(QStringLiteral("&Найти:"), m_search));
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_teamState);
    searchRow->addWidget(m_sync);

    // Return in the versions opens the one chosen.
    QDialogButtonBox *buttons = ActionButtons({m_open, m_compare, m_compareDevice, m_export, m_import}, this);

    auto *sitesCaption = new QHBoxLayout;
    sitesCaption->addWidget(Caption(QStringLiteral("О&бъекты"), m_sites));
    sitesCaption->addStretch(1);
    sitesCaption->addWidget(m_count);
    // The panes share the height as the installer drags their borders; the sites get the most.
    m_panes->addWidget(Pane(sitesCaption, m_sites));
    m_panes->addWidget(Pane(Row(Caption(QStringLiteral("&Версии"), m_history)), m_history));
    m_panes->addWidget(Pane(Row(Caption(QStringLiteral("&Изменения"), m_changes)), m_changes));
    m_panes->setStretchFactor(0, 3);
    m_panes->setStretchFactor(1, 2);
    m_panes->setStretchFactor(2, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(m_note);
    layout->addWidget(m_panes, 1);
    layout->addWidget(m_diverged);
    layout->addWidget(buttons);
    setTabOrder(m_search, m_sync);
    setTabOrder(m_sync, m_sites);
    setTabOrder(m_sites, m_history);
    setTabOrder(m_history, m_changes);
    setTabOrder(m_changes, m_open);
    setTabOrder(m_compareDevice, m_export);
    setTabOrder(m_export, m_import);

    // The width of a sample text in the window's font, with some room for the cell's margins. The
    // columns therefore follow the font and the scale of the screen.
    const auto textWidth = [this](const QString &text) { return fontMetrics().horizontalAdvance(text) + 24; };
    const QString time = QDateTime(QDate(2026, 12, 31), QTime(23, 59)).toString(QString::fromLatin1(TimeFormat));
    QHeaderView *sites = m_sites->header();
    sites->resizeSection(SiteName, textWidth(QStringLiteral("Магазин «Ромашка»")));
    sites->resizeSection(SiteAddress, textWidth(QStringLiteral("ул. Ленина, д. 10, кв. 100")));
    sites->resizeSection(SiteAccount, textWidth(QStringLiteral("Договор ")));
    sites->resizeSection(SiteModels, textWidth(QStringLiteral("KV717ZC8 KV717Q8")));
    sites->resizeSection(SiteVisit, textWidth(QStringLiteral("Последнее посещение")));
    QHeaderView *history = m_history->header();
    history->resizeSection(VersionTime, textWidth(time));
    history->resizeSection(VersionEvent, textWidth(QStringLiteral("заменено в приборе")));
    history->resizeSection(VersionModel, textWidth(QStringLiteral("KV717ZC8")));
    history->resizeSection(VersionPlace,
                           textWidth(QStringLiteral("журнал: 2026-12-31 23-59-59.999 KV717ZC8 overwritten.cf8")));
    history->resizeSection(VersionWho, textWidth(QStringLiteral("Монтажник")));
    history->resizeSection(VersionState, textWidth(QStringLiteral("файл изменён")));
    sites->resizeSection(SiteMark, textWidth(kv717::NotWrittenMark() + QStringLiteral(", Расхождение")));
    // Room for the widest of the two lists, the last column's words included.
    // The last columns stretch, but never below their default size.
    sites->resizeSection(SiteGroup, std::max(textWidth(QStringLiteral("Монтажники")), sites->defaultSectionSize()));
    history->resizeSection(VersionSender, std::max(textWidth(QStringLiteral("Монтажник")), history->defaultSectionSize()));
    int siteWidth = 0;
    for (int column = 0; column <= SiteGroup; ++column)
        siteWidth += sites->sectionSize(column);
    int versionWidth = 0;
    for (int column = 0; column <= VersionSender; ++column)
        versionWidth += history->sectionSize(column);
    // Rows as tall as the lists draw them: a probe row measured, then taken away.
    const int rowHeight = [this] {
        // The probe lives on the stack, so it is taken out of the list before it is destroyed at
        // the end of this block, and the list is empty again.
        QTreeWidgetItem probe(m_sites, {QStringLiteral("Магазин «Ромашка»")});
        const int height = m_sites->sizeHintForRow(0);
        m_sites->takeTopLevelItem(0);
        return std::max(height, fontMetrics().height());
    }();
    // The height of a list showing this many whole rows: header, rows, both frame edges and a
    // horizontal scroll bar in case one appears.
    const auto listHeight = [rowHeight](const QTreeWidget *list, int rows) {
        return list->header()->sizeHint().height() + rows * rowHeight + 2 * list->frameWidth() +
               list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    };
    const int caption = fontMetrics().height() + layout->spacing();
    const QList<int> panes{caption + listHeight(m_sites, ShownSites), caption + listHeight(m_history, ShownVersions),
                           caption + fontMetrics().lineSpacing() * ShownChangeLines + 2 * m_changes->frameWidth() +
                               int(m_changes->document()->documentMargin() * 2)};
    m_panes->setSizes(panes);
    // What the layout needs besides the panes, such as the search row and the buttons; the panes'
    // wanted heights are added to it below.
    const int rest = layout->sizeHint().height() - m_panes->sizeHint().height();
    // Within the screen, whatever the scale: the lists scroll when they have less room.
    const QSize room = screen()->availableGeometry().size() * 9 / 10;
    resize(std::min(std::max(siteWidth, versionWidth) + 2 * style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                        layout->contentsMargins().left() + layout->contentsMargins().right() + 4 * m_sites->frameWidth(),
                    room.width()),
           std::min(rest + panes[0] + panes[1] + panes[2] + 2 * m_panes->handleWidth(), room.height()));
    // Comes after the computed size, which therefore holds only when no usable size was kept.
    RestoreSize();
    // Without an index and a chosen version this disables all the actions.
    UpdateActions();
}

SitesWindow::~SitesWindow()
{
    // Closed with the main window, the window gets no hiding of its own.
    if (isVisible())
        KeepSize();
}

void SitesWindow::RestoreSize()
{
    // The kept form is "1200x800". Anything that does not split into two parts is ignored, and a
    // part that is no number becomes 0 and fails the test below.
    const QStringList kept = kv717::StoredSetting(QString::fromLatin1(kv717::SettingSitesWindowSize)).split(QLatin1Char('x'));
    if (kept.size() != 2)
        return;
    const QSize size(kept[0].toInt(), kept[1].toInt());
    const QSize room = screen()->availableGeometry().size();
    // A size kept on a larger screen, or damaged by hand, still fits this one.
    if (size.width() > 0 && size.height() > 0)
        resize(size.boundedTo(room).expandedTo(minimumSizeHint()));
}

// Writes the size in the form that RestoreSize() splits at the letter x.
void SitesWindow::KeepSize() const
{
    kv717::WriteSetting(QString::fromLatin1(kv717::SettingSitesWindowSize),
                        QStringLiteral("%1x%2").arg(width()).arg(height()));
}

// Keeps the size whenever the window is hidden, and not only when it is destroyed, since it can be
// shown again afterwards.
void SitesWindow::hideEvent(QHideEvent *event)
{
    KeepSize();
    QDialog::hideEvent(event);
}

// The line above the lists. The reason goes into its tool tip, and an empty text hides the line
// and gives its room back.
void SitesWindow::Note(const QString &text, const QString &reason)
{
    m_note->setText(text);
    m_note->setToolTip(reason);
    m_note->setVisible(!text.isEmpty());
}

// Opens the library file anew and lists it. A failure is shown in the note, not in a box, and
// leaves the window usable but empty.
void SitesWindow::Reload()
{
    m_index = std::make_unique<kv717::SiteIndex>(m_file);
    const QString shown = QDir::toNativeSeparators(m_file);
    if (const std::optional<QString> failed = kv717::OpenFilled(*m_index)) {
        // InUse() is asked of the index that failed to open, so the note has to be made before the
        // index is dropped below.
        Note(m_index->InUse() ? QStringLiteral("Библиотека объектов %1 занята другой программой; "
                                               "откройте это окно ещё раз, когда она освободится.")
                                    .arg(shown)
                              : QStringLiteral("Библиотеку объектов %1 открыть нельзя.").arg(shown),
             *failed);
        // A null index is how the rest of the window knows that there is no library; Search() and
        // ShowSite() then list nothing.
        m_index.reset();
    } else if (!m_index->MovedAside().isEmpty()) {
        Note(QStringLiteral("Библиотека объектов была повреждена или записана другой программой: она сохранена "
                            "как %1 и составлена заново из журнала.")
                 .arg(QDir::toNativeSeparators(m_index->MovedAside())));
    } else {
        Note({});
    }
    Search();
    // The keys go to the words first.
    m_search->setFocus();
}

// Opening a version and comparing it with the device wait until no exchange is running; the
// buttons follow at once.
void SitesWindow::SetExchangeIdle(bool idle)
{
    m_exchangeIdle = idle;
    UpdateActions();
}

void SitesWindow::Search()
{
    // A search asked for directly, as by Return, makes the delayed one needless.
    m_searchDelay->stop();
    // The marks have to be fresh before Relist(), which sorts by them and writes them into the
    // rows.
    ReadTeamMarks();
    const int scrolled = m_sites->verticalScrollBar()->value();
    m_found = m_index ? m_index->Search(m_search->text()) : QList<kv717::SiteSummary>();
    // The answer is not needed here, because the versions are listed again in any case: the
    // library may have changed while the chosen site stayed the same.
    Relist();
    // Coming back to the window keeps the place scrolled to.
    m_sites->verticalScrollBar()->setValue(scrolled);
    ShowSite();
}

// Sorts m_found and fills the list again, keeping the chosen site where it is still found and
// taking the first one otherwise. Returns true when the caller has to call ShowSite(), that is
// when another site or none is current.
bool SitesWindow::Relist()
{
    const qint64 chosen = m_sites->currentItem() ? m_sites->currentItem()->data(SiteName, IdRole).toLongLong() : 0;
    QTreeWidgetItem *current = nullptr;
    {
        // Clearing and choosing would otherwise call ShowSite() in the middle of the change, and
        // the moving scroll bar would call ShowMore(). The blockers end with this block.
        const QSignalBlocker quiet(m_sites);
        const QSignalBlocker still(m_sites->verticalScrollBar());
        m_sites->clear();
        SortSites(m_found, m_sites->header()->sortIndicatorSection(), m_sites->header()->sortIndicatorOrder(), m_marks);
        // The site chosen stays chosen, however far down the order puts it.
        const auto at = std::find_if(m_found.cbegin(), m_found.cend(),
                                     [chosen](const kv717::SiteSummary &site) { return site.id == chosen; });
        const qsizetype row = at == m_found.cend() ? 0 : at - m_found.cbegin();
        // Lists far enough for the chosen row to exist: for index 730 the first batch is 731 rows
        // instead of 500.
        ShowMore(row);
        // Null only for an empty result, as row 0 exists whenever something was found.
        current = m_sites->topLevelItem(int(row));
        if (current)
            m_sites->setCurrentItem(current);
    }
    if (current)
        m_sites->scrollToItem(current);
    return !current || current->data(SiteName, IdRole).toLongLong() != chosen;
}

// Appends the next rows, at least far enough to include the index upTo. The rows are always the
// first part of m_found in the same order, which is why a row number can serve as an index. With
// 500 shown out of 620 found, the next call lists the remaining 120.
void SitesWindow::ShowMore(qsizetype upTo)
{
    qsizetype shown = m_sites->topLevelItemCount();
    const qsizetype end = std::min(m_found.size(), std::max(shown + ListedSites, upTo + 1));
    QList<QTreeWidgetItem *> items;
    for (; shown < end; ++shown) {
        const kv717::SiteSummary &site = m_found.at(shown);
        auto *item = new QTreeWidgetItem(
            {site.Title(), site.card.Field(kv717::CardField::Address), site.card.Field(kv717::CardField::Account),
             site.models.join(QLatin1Char(' ')), site.lastVisit.toLocalTime().toString(QString::fromLatin1(TimeFormat)),
             MarkText(site, m_marks), m_marks.groups.value(kv717::TeamMarks::SiteKey(site))});
        item->setData(SiteName, IdRole, site.id);
        items << item;
    }
    // Added in one go, so that the view is updated once and not for each row.
    m_sites->addTopLevelItems(items);
    ShowCount();
}

void SitesWindow::ShowCount()
{
    const qsizetype shown = m_sites->topLevelItemCount();
    m_count->setText(QStringLiteral("показаны %1 из %2").arg(shown).arg(m_found.size()));
    m_count->setToolTip(QStringLiteral("Прокрутите список до конца, чтобы показать следующие, "
                                       "или уточните поиск"));
    // Shown only while some of the sites found are still not listed.
    m_count->setVisible(shown < m_found.size());
}

bool SitesWindow::event(QEvent *event)
{
    // Coming back to the window searches again, so that changes made to the library elsewhere
    // appear. Before Reload() there is no index and nothing to search.
    if (event->type() == QEvent::WindowActivate && m_index)
        Search();
    return QDialog::event(event);
}

void SitesWindow::ShowSite()
{
    const qint64 site = m_sites->currentItem() ? m_sites->currentItem()->data(SiteName, IdRole).toLongLong() : 0;
    // The same site listed again keeps the versions chosen.
    QList<qint64> chosen;
    // Read before anything is cleared, since the rows chosen are indexes into the old m_versions.
    // The ids are kept rather than the rows, because a new version would shift the rows; versions
    // of another site are left out.
    for (const int row : ChosenVersions()) {
        if (m_versions.at(row).siteId == site)
            chosen << m_versions.at(row).id;
    }
    // Holds to the end of the method, so filling and selecting do not call ShowChanges() for each
    // row; it is called once below.
    const QSignalBlocker quiet(m_history);
    m_history->clear();
    m_versions.clear();
    m_places.clear();
    if (m_index && site != 0)
        m_versions = m_index->History(site);
    for (const kv717::SiteVersion &version : std::as_const(m_versions)) {
        const kv717::VersionContent content = kv717::ReadVersion(*m_index, version);
        // One place for each version, in the same order, even when it is empty. ChosenPlace()
        // looks it up by the row number.
        m_places << content.place;
        // A file saved over or removed since may live on as another place's same bytes.
        const bool copy = content.state == kv717::VersionState::Present && content.place != version.place;
        auto *item = new QTreeWidgetItem(
            m_history, {version.time.toLocalTime().toString(QString::fromLatin1(TimeFormat)),
                        SiteEventText(version.event), version.model,
                        version.inJournal ? QStringLiteral("журнал: %1").arg(QFileInfo(version.place).fileName())
                                          : QDir::toNativeSeparators(version.place),
                        version.who, copy ? QStringLiteral("есть копия") : StateText(content.state),
                        m_marks.senders.value(kv717::TeamMarks::VersionKey(version))});
        item->setToolTip(VersionSender, QStringLiteral("Кто отправил версию на сервер, как записал сервер"));
        item->setToolTip(VersionPlace, QDir::toNativeSeparators(version.place));
        item->setToolTip(VersionState, QDir::toNativeSeparators(content.place));
        if (!version.source.isEmpty())
            item->setToolTip(VersionEvent, version.source);
        // Puts the earlier choice back. Where none of it is left, the first row is chosen below,
        // so that a site with versions always shows some changes.
        if (chosen.contains(version.id))
            item->setSelected(true);
    }
    if (m_history->selectedItems().isEmpty() && m_history->topLevelItemCount() > 0)
        m_history->setCurrentItem(m_history->topLevelItem(0));
    ShowChanges();
    // The comparison of diverged versions needs the site's key, which is made from the summary. No
    // current site gives an empty key and hides that panel.
    const auto shown = std::find_if(m_found.cbegin(), m_found.cend(),
                                    [site](const kv717::SiteSummary &one) { return one.id == site; });
    ShowDiverged(shown == m_found.cend() ? QString() : kv717::TeamMarks::SiteKey(*shown));
}

void SitesWindow::ReadTeamMarks()
{
    const QString file = QFileInfo(m_file).absolutePath() + QStringLiteral("/team.sqlite");
    // Emptied first, so that a missing or unreadable team library leaves no marks from an earlier
    // reading.
    m_marks = {};
    // A laptop without a team library gets none made by looking.
    if (!QFileInfo::exists(file))
        return;
    // Open() returns a reason when it fails and nothing when it succeeds, hence the negation. A
    // failure shows no message; the list simply has no team marks.
    kv717::TeamState state(file);
    if (!state.Open())
        m_marks = kv717::TeamMarks::Read(state);
}

// Rebuilds the panel under the lists for one site. It is shown only when the site has at least two
// competing versions, and each of them gets a column with its maker, its differences and a button
// to take it.
void SitesWindow::ShowDiverged(const QString &siteKey)
{
    QLayout *layout = m_diverged->layout();
    // Deletes the widgets of the site shown before; taking an item out of a layout alone would
    // leave its widget in the window.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item->layout();
        delete item;
    }
    const QList<kv717::TeamVersion> heads = m_marks.diverged.value(siteKey);
    m_diverged->setVisible(heads.size() >= 2);
    if (heads.size() < 2)
        return;
    auto *title = new QLabel(QStringLiteral("Расхождение: объект изменён на разных компьютерах, и ни одна версия не "
                                            "учла другую. Выберите версию, которая останется; другая останется в истории."));
    title->setObjectName(QStringLiteral("SitesDivergedTitle"));
    title->setWordWrap(true);
    layout->addWidget(title);
    auto *sides = new QWidget;
    auto *row = new QHBoxLayout(sides);
    row->setContentsMargins(0, 0, 0, 0);
    const QString file = QFileInfo(m_file).absolutePath() + QStringLiteral("/team.sqlite");
    kv717::TeamState state(file);
    const bool open = !state.Open();
    for (qsizetype i = 0; i < heads.size(); ++i) {
        const kv717::TeamVersion &head = heads.at(i);
        // The first version is compared with the second and every further one with the first. Of
        // three, number 2 is therefore set against number 0.
        const kv717::TeamVersion &other = heads.at(i == 0 ? 1 : 0);
        // A store that does not open, or a version it does not hold, gives empty bytes here and in
        // the line below.
        const QByteArray bytes = open ? state.Version(head.id).value_or(kv717::TeamVersion{}).bytes : QByteArray();
        const QByteArray otherBytes = open ? state.Version(other.id).value_or(kv717::TeamVersion{}).bytes : QByteArray();
        auto *side = new QWidget;
        side->setObjectName(QStringLiteral("SitesHead%1").arg(i));
        auto *column = new QVBoxLayout(side);
        column->setContentsMargins(0, 0, 0, 0);
        // The sender comes first with the maker in brackets; without a sender the maker stands
        // alone, and with neither the label says that it was this computer.
        const QString maker = head.sender.isEmpty() ? head.who : QStringLiteral("%1 (%2)").arg(head.sender, head.who);
        column->addWidget(new QLabel(QStringLiteral("%1, %2").arg(maker.isEmpty() ? QStringLiteral("этот компьютер") : maker,
                                                                  head.made.toLocalTime().toString(QString::fromLatin1(TimeFormat)))));
        auto *differs = new QPlainTextEdit;
        differs->setObjectName(QStringLiteral("SitesHeadChanges%1").arg(i));
        differs->setReadOnly(true);
        // Half the width each: a long setting wraps rather than hides its value.
        differs->setTabChangesFocus(true);
        // Other bytes first, own bytes second, so the lines tell how this version differs from the
        // other. No value means that the two could not be compared, an empty list that the
        // settings are equal.
        const std::optional<QStringList> changes = kv717::BytesChanges(otherBytes, bytes);
        differs->setPlainText(!changes ? QStringLiteral("Файла версии нет: различия не показать.")
                              : changes->isEmpty() ? kv717::SettingsEqualText()
                                                   : QStringLiteral("В этой версии иначе:\n") + changes->join(QLatin1Char('\n')));
        differs->setMaximumHeight(differs->fontMetrics().lineSpacing() * 8);
        column->addWidget(differs);
        auto *take = new QPushButton(QStringLiteral("Взять эту версию"));
        take->setObjectName(QStringLiteral("SitesTakeHead%1").arg(i));
        // The id is captured by value, because the list of versions is local to this call and gone
        // when the button is pressed.
        connect(take, &QPushButton::clicked, this, [this, id = head.id] { TakeHead(id); });
        column->addWidget(take, 0, Qt::AlignLeft);
        row->addWidget(side, 1);
    }
    layout->addWidget(sides);
}

// Settles a divergence in favour of one version, in the local team store. The others learn of it
// through the next exchange, which is asked for at once where a team library is in use.
void SitesWindow::TakeHead(const QString &versionId)
{
    kv717::TeamState state(QFileInfo(m_file).absolutePath() + QStringLiteral("/team.sqlite"));
    std::optional<QString> failed = state.Open();
    if (!failed)
        failed = kv717::SettleWith(state, versionId);
    // Holds the reason of whichever step failed, as settling is tried only after the store has
    // opened.
    if (failed) {
        Note(QStringLiteral("Версию взять не удалось."), *failed);
        return;
    }
    Note(QStringLiteral("Версия взята: она станет текущей у всех после синхронизации."));
    // Reads the marks again, so that the panel and the site's mark follow what has just been
    // settled.
    Search();
    if (m_sync->isVisibleTo(this))
        emit syncRequested();
}

// An empty text means that there is no team library and hides both the state and the button. The
// key F5 follows the button's visibility.
void SitesWindow::SetTeamState(const QString &text)
{
    m_teamState->setText(text);
    m_teamState->setVisible(!text.isEmpty());
    m_sync->setVisible(!text.isEmpty());
}

QList<int> SitesWindow::ChosenVersions() const
{
    QList<int> rows;
    for (QTreeWidgetItem *item : m_history->selectedItems())
        rows << m_history->indexOfTopLevelItem(item);
    // The selection comes in no promised order. ShowChanges() relies on the sorting: the front is
    // the upper row, the back the lower one.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Describes one chosen version against the one before it, or two against each other, and asks for
// a smaller choice when there are more. With none chosen the text is empty. The buttons depend on
// the same choice and are updated last.
void SitesWindow::ShowChanges()
{
    const QList<int> chosen = ChosenVersions();
    QString text;
    if (chosen.size() == 1) {
        const int at = chosen.front();
        const QString model = m_versions.at(at).model;
        // Looks at the rows below, the earlier versions, for the same model. A site can hold
        // several devices, so a version counts as first when no earlier one of its own model
        // exists, whatever else is listed.
        const bool first = std::none_of(m_versions.cbegin() + at + 1, m_versions.cend(),
                                        [&model](const kv717::SiteVersion &other) { return other.model == model; });
        // Gives no value when a file is lacking. That case also covers a first version, which is
        // why the text below asks about the first version before it looks at the changes.
        const std::optional<QStringList> changes = kv717::ChangesSincePrevious(*m_index, m_versions, at);
        if (first)
            text = QStringLiteral("Первая версия прибора %1 этого объекта.").arg(model);
        else if (!changes)
            text = QStringLiteral("Файла этой или предыдущей версии нет: что изменилось, не показать.");
        else if (changes->isEmpty())
            text = QStringLiteral("С предыдущей версии ничего не изменилось.");
        else
            text = QStringLiteral("Изменилось с предыдущей версии:\n") + changes->join(QLatin1Char('\n'));
    } else if (chosen.size() == 2) {
        // Listed newest first: the later row is the earlier version.
        const std::optional<QStringList> changes =
            kv717::VersionChanges(*m_index, m_versions.at(chosen.back()), m_versions.at(chosen.front()));
        if (!changes)
            text = QStringLiteral("Файла одной из версий нет: что изменилось, не показать.");
        else if (changes->isEmpty())
            text = kv717::SettingsEqualText();
        else
            text = QStringLiteral("Изменилось от %1 к %2:\n")
                       .arg(m_history->topLevelItem(chosen.back())->text(VersionTime),
                            m_history->topLevelItem(chosen.front())->text(VersionTime))
                   + changes->join(QLatin1Char('\n'));
    } else if (chosen.size() > 2) {
        text = QStringLiteral("Выберите одну версию или две, чтобы сравнить их.");
    }
    m_changes->setPlainText(text);
    UpdateActions();
}

// The path of the single chosen version, taken from where its bytes were found, which may be a
// copy. Empty when none or several are chosen, or when no place was found.
QString SitesWindow::ChosenPlace() const
{
    const QList<int> chosen = ChosenVersions();
    return chosen.size() == 1 ? m_places.value(chosen.front()) : QString();
}

void SitesWindow::UpdateActions()
{
    // Export needs a site, import only an open library. Comparing with the window reads just the
    // file and is allowed during an exchange, while opening and comparing with the device are not.
    m_export->setEnabled(m_index && m_sites->currentItem());
    m_import->setEnabled(bool(m_index));
    const bool present = !ChosenPlace().isEmpty();
    m_open->setEnabled(present && m_exchangeIdle);
    m_compare->setEnabled(present);
    m_compareDevice->setEnabled(present && m_exchangeIdle);
}

void SitesWindow::OpenChosen()
{
    // Checked again because a double click or Return on a version comes here without passing the
    // button, which may be disabled.
    if (const QString place = ChosenPlace(); !place.isEmpty() && m_exchangeIdle)
        emit openRequested(place);
}

} // namespace kv717app

namespace kv717app {

// Saves the chosen site with its versions to an archive. The versions that could not be included
// are counted and named in the closing message, so an incomplete archive is not taken for a full
// one.
void SitesWindow::ExportSite()
{
    if (!m_index || !m_sites->currentItem())
        return;
    const qint64 site = m_sites->currentItem()->data(SiteName, IdRole).toLongLong();
    FileDialogRequest request;
    request.purpose = FileDialogRequest::Purpose::Save;
    request.title = QStringLiteral("Экспорт объекта");
    request.folder = RememberedFolder();
    request.name = ArchiveName(m_sites->currentItem()->text(SiteName));
    request.filter = QStringLiteral("Архивы объектов (*.zip)");
    request.defaultSuffix = QStringLiteral("zip");
    const QString fileName = AskFileName(this, request);
    // Ends without a word both when no name was chosen and when an existing file is not to be
    // replaced.
    if (fileName.isEmpty() || !MayReplaceDocument(this, fileName, request.title))
        return;
    RememberFolderOf(fileName);
    kv717::ArchiveOutcome outcome;
    const QString shown = QDir::toNativeSeparators(fileName);
    if (const std::optional<QString> failed = kv717::ExportSite(*m_index, site, fileName, outcome)) {
        kv717::UserMessage message{QStringLiteral("Архив объекта не сохранён:\r\n%1").arg(shown),
                                   QString::fromUtf8(ArchiveCaption), kv717::MessageIcon::Error};
        // A failure of the system is told by its own reason; any other fault is put into words by
        // FaultText(). The technical text goes into the details of the box.
        message.detail = outcome.failure
                             ? QStringLiteral("Файл не записан: %1.").arg(kv717::SystemReasonRussian(outcome.failure->code))
                             : FaultText(outcome.fault);
        message.detailedText = outcome.failure ? FailureText(*outcome.failure) : *failed;
        ShowMessage(this, message);
        return;
    }
    kv717::UserMessage message{QStringLiteral("Объект сохранён в архив:\r\n%1").arg(shown),
                               QString::fromUtf8(ArchiveCaption), kv717::MessageIcon::None};
    message.detail = QStringLiteral("Версий в архиве: %1.").arg(outcome.versions);
    if (outcome.skipped > 0)
        message.detail += QStringLiteral("\nНе вошли версии без файла или с изменённым файлом: %1.").arg(outcome.skipped);
    ShowMessage(this, message);
}

// Adds a site from an archive to the library, then finds it in the list and chooses it, so that
// its versions are on the screen when the message appears.
void SitesWindow::ImportSite()
{
    if (!m_index)
        return;
    FileDialogRequest request;
    request.title = QStringLiteral("Импорт объекта");
    request.folder = RememberedFolder();
    request.filter = QStringLiteral("Архивы объектов (*.zip)");
    const QString fileName = AskFileName(this, request);
    if (fileName.isEmpty())
        return;
    RememberFolderOf(fileName);
    kv717::ArchiveOutcome outcome;
    const QString shown = QDir::toNativeSeparators(fileName);
    if (const std::optional<QString> failed = kv717::ImportSite(*m_index, fileName, outcome)) {
        // Only a failed write can leave part of the site added. Every other fault refuses the
        // archive as a whole, and the message says so; the two cases get different words and
        // counts.
        const bool refused = outcome.fault != kv717::ArchiveFault::WriteFailed;
        kv717::UserMessage message{refused ? QStringLiteral("Архив не принят, в библиотеку ничего не добавлено:\r\n%1").arg(shown)
                                           : QStringLiteral("Объект из архива добавлен не весь:\r\n%1").arg(shown),
                                   QString::fromUtf8(ArchiveCaption), kv717::MessageIcon::Error};
        if (refused && outcome.failure)
            message.detail = QStringLiteral("Архив не прочитан: %1.").arg(kv717::SystemReasonRussian(outcome.failure->code));
        else
            message.detail = refused ? FaultText(outcome.fault)
                                     : QStringLiteral("Добавлено версий: %1. Библиотеку или папку рядом с ней записать "
                                                      "нельзя; импорт можно повторить.")
                                           .arg(outcome.versions);
        message.detailedText = outcome.failure ? FailureText(*outcome.failure) : *failed;
        ShowMessage(this, message);
        // Lists again after a failure too, because versions added before the write failed are
        // already in the library.
        Search();
        return;
    }
    // The site imported is listed and chosen, whatever the words typed.
    const auto same = [&outcome](const kv717::SiteSummary &site) {
        for (const kv717::CardField field : {kv717::CardField::Name, kv717::CardField::Address, kv717::CardField::Account}) {
            // Name, address and account together identify a site here, and all three have to be
            // equal. A name alone would confuse two sites that are called the same.
            if (site.card.Field(field) != outcome.card.Field(field))
                return false;
        }
        return true;
    };
    // This first search only shows whether the words typed let the new site through. If they do
    // not, they are cleared and the second search lists it.
    Search();
    if (std::none_of(m_found.cbegin(), m_found.cend(), same))
        m_search->clear();
    // Also stops the delayed search that clearing the field has just started, so the choice made
    // below is not followed by a needless listing.
    Search();
    for (int row = 0; row < m_found.size(); ++row) {
        if (same(m_found.at(row))) {
            // Makes sure that the row exists: the site may stand beyond the batch listed so far,
            // and there would be no item to choose.
            ShowMore(row);
            // The signals are not blocked here, so choosing the row lists the versions by itself.
            m_sites->setCurrentItem(m_sites->topLevelItem(row));
            m_sites->scrollToItem(m_sites->currentItem());
            break;
        }
    }
    kv717::UserMessage message{QStringLiteral("Объект «%1» из архива в библиотеке.")
                                   .arg(outcome.card.Field(kv717::CardField::Name).isEmpty()
                                            ? kv717::NoSiteName()
                                            : outcome.card.Field(kv717::CardField::Name)),
                               QString::fromUtf8(ArchiveCaption), kv717::MessageIcon::None};
    // Versions already in the library are not added twice. Importing the same archive again is
    // therefore reported with them under the second number.
    message.detail = QStringLiteral("Добавлено версий: %1; уже были в библиотеке: %2.").arg(outcome.versions).arg(outcome.skipped);
    ShowMessage(this, message);
}

} // namespace kv717app
