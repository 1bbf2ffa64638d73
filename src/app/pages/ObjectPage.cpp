#include "app/pages/ObjectPage.h"

#include "model/DeviceCatalogue.h"
#include "model/EventCatalogue.h"
#include "model/ImageSettings.h"

#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace kv717app {
namespace {

// Where each field stands in the grid of label and line pairs.
struct FieldPlace {
    kv717::CardField field;
    int row;
    int pair;  // 0: the left pair of columns, 1: the right one
    int span;  // columns the line takes
};

// The order here is also the Tab order, which Build sets by walking this table. The grid has four
// columns, label and editor twice: Phone has pair 1, so its label goes to column 2 * 1 = 2 and its
// line to column 3, while a span of 3 lets Name fill columns 1 to 3.
constexpr std::array<FieldPlace, kv717::CardFields.size()> FieldPlaces = {{
    {kv717::CardField::Name, 0, 0, 3},
    {kv717::CardField::Address, 1, 0, 3},
    {kv717::CardField::Account, 2, 0, 1},
    {kv717::CardField::Phone, 2, 1, 1},
    {kv717::CardField::Installer, 3, 0, 3},
    {kv717::CardField::Notes, 4, 0, 3},
}};

constexpr int NotesLines = 3;
// Added to the bare text width in FitEventColumn, since a cell draws its text with some space on
// both sides.
constexpr int EventCellMargins = 12;
/// The name column keeps room for this many average characters before the events widen.
constexpr int NameColumnChars = 24;

/// "Название" for the card's "название".
QString Capitalised(const QString &text) { return text.left(1).toUpper() + text.mid(1); }

/// "CardName" for the name field.
QString FieldObjectName(kv717::CardField field)
{
    return QStringLiteral("Card") + Capitalised(kv717::CardFieldKey(field));
}

/// Keeps a line edit's text fit for its card field, whatever is typed or pasted.
class CardTextValidator : public QValidator {
public:
    CardTextValidator(int maxLength, QObject *parent) : QValidator(parent), m_maxLength(maxLength) {}
    // The text is corrected in place and then accepted, so typing is never refused: a pasted tab
    // turns into a blank. Characters are replaced one for one, which is why the caret position can
    // be left alone.
    State validate(QString &input, int &) const override
    {
        input = FitCardText(input, m_maxLength, false);
        return Acceptable;
    }

private:
    int m_maxLength;
};

QLineEdit *CardLine(int maxLength, QWidget *parent)
{
    auto *line = new QLineEdit(parent);
    line->setMaxLength(maxLength);
    // The validator is a child of the line and is deleted with it.
    line->setValidator(new CardTextValidator(maxLength, line));
    return line;
}

bool IsReturn(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

/// Return goes to the next row's cell, as zone after zone is named in turn.
void MoveDown(QAbstractItemView *view)
{
    const QModelIndex current = view->currentIndex();
    const QModelIndex below = current.sibling(current.row() + 1, current.column());
    if (below.isValid())
        view->setCurrentIndex(below);
}

/// The name column is edited in a line bounded as a zone's name; Return keeps the name
/// and moves down a row.
class ZoneNameDelegate : public QStyledItemDelegate {
public:
    explicit ZoneNameDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *line = CardLine(kv717::ZoneNameMaxLength, parent);
        line->setObjectName(QStringLiteral("ZoneNameEditor"));
        line->setFrame(false);
        return line;
    }

protected:
    bool eventFilter(QObject *editor, QEvent *event) override
    {
        const bool down = IsReturn(event);
        const bool handled = QStyledItemDelegate::eventFilter(editor, event);
        if (down && handled)
            MoveDown(m_view);
        return handled;
    }

private:
    QAbstractItemView *m_view;
};

/// "ШС3" for the device's own loop, "Расш. 2, ШС3" for a zone expander's.
QString LoopText(const kv717::Zone &zone)
{
    const QString loop = QStringLiteral("ШС%1").arg(zone.loop);
    return zone.expander == 0 ? loop : QStringLiteral("Расш. %1, %2").arg(zone.expander).arg(loop);
}

} // namespace

QString FitCardText(const QString &text, int maxLength, bool lineBreaks)
{
    // Cutting comes first and each replacement keeps the length, so the result cannot exceed
    // maxLength. With a limit of 3 and no line breaks, "a", tab, "bc" is cut to "a", tab, "b" and
    // becomes "a b". A carriage return becomes a blank even where line breaks are allowed.
    QString fitted = text.left(maxLength);
    for (QChar &c : fitted) {
        if (c.unicode() < 0x20 && !(lineBreaks && c == QLatin1Char('\n')))
            c = QLatin1Char(' ');
    }
    return fitted;
}

ZoneTableModel::ZoneTableModel(kv717::ProgramState &state, QObject *parent) : QAbstractTableModel(parent), m_state(state)
{
}

void ZoneTableModel::Refresh()
{
    const kv717::DeviceModel *model = m_state.Model();
    const QList<kv717::Zone> zones = model ? kv717::ZonesOf(*model) : QList<kv717::Zone>();
    // Type and event by the describer's own words, so the page reads as "show" does;
    // the event also as the device speaks it, from its byte.
    QHash<QString, Row> loops;
    if (model) {
        const quint8 *image = m_state.ConfigImage();
        for (const kv717::Setting &setting : kv717::DescribeImage(*model, image)) {
            if (setting.name == QString::fromUtf8(kv717::settingwords::LoopType)) {
                loops[setting.place].type = setting.value;
            } else if (setting.name == QString::fromUtf8(kv717::settingwords::LoopEvent) && !setting.offsets.isEmpty()) {
                loops[setting.place].event = setting.value;
                loops[setting.place].deviceEvent = kv717::DeviceEventText(image[setting.offsets.front()]);
            }
        }
    }
    QList<Row> rows;
    for (const kv717::Zone &zone : zones) {
        Row row = loops.value(zone.place);
        row.zone = zone;
        rows.push_back(row);
    }
    const bool sameZones = rows.size() == m_rows.size()
                           && std::equal(rows.begin(), rows.end(), m_rows.begin(), [](const Row &a, const Row &b) {
                                  return a.zone.number == b.zone.number && a.zone.place == b.zone.place;
                              });
    if (!sameZones) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    // The same zones: the view keeps its scroll position and selection.
    m_rows = std::move(rows);
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, TypeColumn), index(int(m_rows.size()) - 1, NameColumn));
}

bool ZoneTableModel::HoldsLoopSettings() const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [](const Row &row) { return !row.type.isEmpty(); });
}

int ZoneTableModel::NamesBeyondZones() const
{
    // Counts card entries whose zone number matches no row. With names for zones 3 and 20 and rows
    // for zones 1 to 16, the result is 1.
    const QList<int> named = m_state.Card.zoneNames.keys();
    return int(std::count_if(named.begin(), named.end(), [this](int zone) {
        return std::none_of(m_rows.begin(), m_rows.end(), [zone](const Row &row) { return row.zone.number == zone; });
    }));
}

// A valid parent has no children: this is a flat table, not a tree.
int ZoneTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int ZoneTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ZoneTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case ZoneColumn:
        return role == Qt::ToolTipRole ? row.zone.place : QStringLiteral("%1").arg(row.zone.number, 2, 10, QLatin1Char('0'));
    case LoopColumn:
        return role == Qt::ToolTipRole ? row.zone.place : LoopText(row.zone);
    case TypeColumn:
        return row.type;
    case EventColumn:
        // The device's words and code; the tool tip adds the catalogue's number.
        return role == Qt::ToolTipRole ? row.event : row.deviceEvent;
    case NameColumn:
        // A long name is cut in its cell: the tool tip has it whole.
        if (role == Qt::ToolTipRole && m_state.Card.ZoneName(row.zone.number).isEmpty())
            return {};
        return m_state.Card.ZoneName(row.zone.number);
    }
    return {};
}

QVariant ZoneTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ZoneColumn:
        return QStringLiteral("Зона");
    case LoopColumn:
        return QStringLiteral("Шлейф");
    case TypeColumn:
        return QStringLiteral("Тип");
    case EventColumn:
        return QStringLiteral("Событие");
    case NameColumn:
        return QStringLiteral("Название");
    }
    return {};
}

Qt::ItemFlags ZoneTableModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    return index.column() == NameColumn ? flags | Qt::ItemIsEditable : flags;
}

bool ZoneTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != NameColumn || index.row() >= m_rows.size())
        return false;
    const QString name = value.toString();
    // Returning false leaves both the card and the displayed name as they were.
    if (kv717::ZoneNameProblem(name))
        return false;
    const int zone = m_rows.at(index.row()).zone.number;
    // Closing the editor without a change counts as success but emits nothing, so it does not mark
    // the card as edited.
    if (m_state.Card.ZoneName(zone) == name)
        return true;
    // The card is changed before the signals because views answer dataChanged by calling data,
    // which reads the name from the card.
    m_state.Card.SetZoneName(zone, name);
    emit dataChanged(index, index);
    emit cardEdited();
    return true;
}

ObjectPage::ObjectPage(kv717::ProgramState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("PageObject"));
}

void ObjectPage::BuildWhenCurrentIn(QTabWidget *pages)
{
    // The signal reports changes only: a page that is already current when this is called needs a
    // direct call to Build. The connection stays, and later visits end at Build's first check.
    connect(pages, &QTabWidget::currentChanged, this, [this, pages] {
        if (pages->currentWidget() == this)
            Build();
    });
}

void ObjectPage::Build()
{
    if (m_table)
        return;
    m_zones = new ZoneTableModel(m_state, this);
    auto *fields = new QGridLayout;
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    for (const FieldPlace &place : FieldPlaces) {
        const kv717::CardField field = place.field;
        auto *label = new QLabel(Capitalised(kv717::CardFieldLabel(field)), this);
        QWidget *editor = nullptr;
        if (kv717::CardFieldTakesLineBreaks(field)) {
            m_notes = new QPlainTextEdit(this);
            m_notes->setTabChangesFocus(true);
            m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * NotesLines + 2 * m_notes->frameWidth()
                                    + int(2 * m_notes->document()->documentMargin()));
            connect(m_notes, &QPlainTextEdit::textChanged, this, &ObjectPage::NotesEdited);
            editor = m_notes;
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        } else {
            QLineEdit *line = CardLine(kv717::CardFieldMaxLength(field), this);
            connect(line, &QLineEdit::textChanged, this, [this, field](const QString &text) { FieldEdited(field, text); });
            m_lines[std::size_t(field)] = line;
            editor = line;
        }
        editor->setObjectName(FieldObjectName(field));
        label->setBuddy(editor);
        fields->addWidget(label, place.row, 2 * place.pair);
        fields->addWidget(editor, place.row, 2 * place.pair + 1, 1, place.span);
    }

    // After the fields: Tab goes through them first.
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("ZoneTable"));
    m_table->setModel(m_zones);
    m_table->setItemDelegateForColumn(ZoneTableModel::NameColumn, new ZoneNameDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // Tab leaves the table for the next control; the arrows move among its cells.
    m_table->setTabKeyNavigation(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setWordWrap(false);
    QHeaderView *rows = m_table->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView *columns = m_table->horizontalHeader();
    for (int column : {ZoneTableModel::ZoneColumn, ZoneTableModel::LoopColumn, ZoneTableModel::TypeColumn})
        columns->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    columns->setSectionResizeMode(ZoneTableModel::EventColumn, QHeaderView::Interactive);
    columns->setSectionResizeMode(ZoneTableModel::NameColumn, QHeaderView::Stretch);
    FitEventColumn();
    m_table->viewport()->installEventFilter(this);
    m_table->installEventFilter(this);
    connect(m_zones, &ZoneTableModel::cardEdited, this, &ObjectPage::cardEdited);

    m_beyond = new QLabel(this);
    m_beyond->setObjectName(QStringLiteral("NamesBeyondZones"));
    m_beyond->hide();

    auto *page = new QVBoxLayout(this);
    page->addLayout(fields);
    page->addWidget(m_table, 1);
    page->addWidget(m_beyond);

    // Tab goes through the fields from top to bottom, then into the zone table.
    QWidget *previous = nullptr;
    for (const FieldPlace &place : FieldPlaces) {
        QWidget *next = m_lines[std::size_t(place.field)];
        if (!next)
            next = m_notes;
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    }
    setTabOrder(previous, m_table);
    Refresh();
}

void ObjectPage::FitEventColumn()
{
    // The names need the room more: event texts are cut where the page is narrow (their
    // cell's tool tip has them whole), and shown whole where a larger window gives room.
    const QAbstractItemView *view = m_table;  // the hint is public there
    const int hint = view->sizeHintForColumn(ZoneTableModel::EventColumn);
    const int floor = fontMetrics().horizontalAdvance(QStringLiteral("ВНУТРЕННЯЯ (код 21)")) + EventCellMargins;
    // Never wider than the texts need, once there are texts.
    const int least = hint > 0 ? std::min(floor, hint) : floor;
    const int whole = std::max(least, hint);
    const QHeaderView *columns = m_table->horizontalHeader();
    int others = fontMetrics().averageCharWidth() * NameColumnChars;
    for (int column : {ZoneTableModel::ZoneColumn, ZoneTableModel::LoopColumn, ZoneTableModel::TypeColumn})
        others += columns->sectionSize(column);
    const int room = m_table->viewport()->width() - others;
    m_table->horizontalHeader()->resizeSection(ZoneTableModel::EventColumn, std::clamp(room, least, whole));
}

bool ObjectPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table->viewport() && event->type() == QEvent::Resize)
        FitEventColumn();
    if (watched == m_table && IsReturn(event)) {
        MoveDown(m_table);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ObjectPage::Refresh()
{
    if (!m_table)
        return;
    for (kv717::CardField field : kv717::CardFields) {
        const QString value = m_state.Card.Field(field);
        if (QLineEdit *line = m_lines[std::size_t(field)]) {
            // Without this, a value that the line cuts to its maximum length would be stored back
            // and reported as a user's edit.
            const QSignalBlocker quiet(line);
            line->setText(value);
            // A long text shows its beginning, not its end.
            line->setCursorPosition(0);
        }
    }
    {
        const QSignalBlocker quiet(m_notes);
        m_notes->setPlainText(m_state.Card.Field(kv717::CardField::Notes));
    }
    ShowZones();
}

void ObjectPage::RefreshZones()
{
    // The fields are left alone, so a caret or selection in them survives a loop edit.
    if (m_table)
        ShowZones();
}

void ObjectPage::ShowZones()
{
    // Must come first: the two questions asked of the model below are answered from its rows.
    m_zones->Refresh();
    // A transmitter's image holds no loop settings: its zones have a name only.
    const bool loops = m_zones->HoldsLoopSettings();
    m_table->setColumnHidden(ZoneTableModel::TypeColumn, !loops);
    m_table->setColumnHidden(ZoneTableModel::EventColumn, !loops);
    // A card made for a model with more zones keeps their names for the next model that has them.
    const int beyond = m_zones->NamesBeyondZones();
    m_beyond->setVisible(beyond > 0);
    m_beyond->setText(QStringLiteral("Зон из карточки, которых нет у этой модели: %1 (их названия сохранены).")
                          .arg(beyond));
    // Hidden, the layout leaves it alone: its size is its text's all the same.
    m_beyond->adjustSize();
    // Fitted after the rows and hidden columns are settled, since both affect the widths it
    // measures.
    FitEventColumn();
}

void ObjectPage::FieldEdited(kv717::CardField field, const QString &text)
{
    if (m_state.Card.Field(field) == text)
        return;
    // Stored before the signal, so a listener that reads the card finds the new text.
    m_state.Card.SetField(field, text);
    emit cardEdited();
}

void ObjectPage::NotesEdited()
{
    const QString text = m_notes->toPlainText();
    // A plain text edit has no length limit or validator of its own, so the text is corrected
    // after each change.
    const QString fitted = FitCardText(text, kv717::CardFieldMaxLength(kv717::CardField::Notes), true);
    if (fitted != text) {
        // Setting the text would otherwise call this method again from within itself.
        const QSignalBlocker quiet(m_notes);
        m_notes->setPlainText(fitted);
        // Replacing the text sends the caret to the start; the end is where typing most likely
        // went on.
        m_notes->moveCursor(QTextCursor::End);
    }
    FieldEdited(kv717::CardField::Notes, fitted);
}

} // namespace kv717app
