#pragma once

// The "Объект" page: the object card's fields and the model's zones, each with
// its loop, type and event as the image holds them and the name the card gives it.

#include "model/ObjectCard.h"
#include "model/ProgramState.h"
#include "model/Zones.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableView;

namespace kv717app {

/// A text typed or pasted into a card field made fit for it: control characters
/// become blanks (line breaks stay where the field takes them) and it is cut at
/// maxLength characters.
QString FitCardText(const QString &text, int maxLength, bool lineBreaks);

/// The zones of the state's model: number, loop, type and event read from the
/// image, and the name, which edits the state's card.
class ZoneTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ZoneColumn, LoopColumn, TypeColumn, EventColumn, NameColumn, ColumnCount };

    explicit ZoneTableModel(kv717::ProgramState &state, QObject *parent = nullptr);

    /// Takes the zones of the state's model and their settings afresh.
    void Refresh();
    /// False for a model whose image holds no loop settings (the transmitters).
    bool HoldsLoopSettings() const;
    /// How many zones the card names that the model does not have.
    int NamesBeyondZones() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    /// Names a zone; a name the card cannot hold is refused.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

signals:
    /// A zone's name was changed by the user.
    void cardEdited();

private:
    struct Row {
        kv717::Zone zone;
        QString type;   // empty where the image holds no loop settings (transmitters)
        QString event;        // as show prints it: "110 - ПОЖАР (код 4)"
        QString deviceEvent;  // as the device speaks it: "ПОЖАР (код 4)"
    };
    kv717::ProgramState &m_state;
    QList<Row> m_rows;
};

/// The page itself: a line per object field (the notes take several), then the zone table.
/// Its controls are made by Build, when the page is first shown: a window that never
/// shows it never pays for them.
class ObjectPage : public QWidget {
    Q_OBJECT
public:
    explicit ObjectPage(kv717::ProgramState &state, QWidget *parent = nullptr);

    /// Makes the controls and shows the state in them; once only.
    void Build();
    /// Builds the page the first time it becomes the tab control's current page.
    void BuildWhenCurrentIn(QTabWidget *pages);
    /// Shows the state's card and the zones of its model; nothing before Build.
    void Refresh();
    /// Shows the zones' types and events again after a loop edit; nothing before Build.
    void RefreshZones();

signals:
    /// A field or a zone's name was changed by the user.
    void cardEdited();

protected:
    /// Fits the event column again whenever the table's room changes.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowZones();
    /// The event column takes the room the names leave, up to its longest text.
    void FitEventColumn();
    void FieldEdited(kv717::CardField field, const QString &text);
    void NotesEdited();

    kv717::ProgramState &m_state;
    std::array<QLineEdit *, kv717::CardFields.size()> m_lines{};  // nullptr for the notes
    QPlainTextEdit *m_notes = nullptr;
    ZoneTableModel *m_zones = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_beyond = nullptr;  // says that names of zones the model lacks are kept
};

} // namespace kv717app
