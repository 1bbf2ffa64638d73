/*
 * Fills one set of eight loop rows from two sources: the panel's own loops in view 0, or the loops
 * of the zone expander named by the state's ActiveExpander. Shape lays the rows out for a model,
 * then Refresh reads the configuration image and starts in the panel view; ExtSwitch refills the
 * rows when another view is chosen. The edit handlers take the view from ActiveExpander to address
 * the loop's bytes, so it has to be set before ExtSwitch runs. Combo boxes write to the image on
 * the user's choice, while the check boxes also report changes made by code, which decides the
 * order of several steps below.
 */
#include "app/pages/LoopsPage.h"

#include "app/pages/DeviceProfiles.h"
#include "app/widgets/ClassicGroupBox.h"
#include "app/widgets/DesignPlace.h"
#include "app/widgets/LazyListBox.h"
#include "app/widgets/LoopTypeIcons.h"

#include "model/EventCatalogue.h"
#include "model/ImageFields.h"
#include "model/ImageLayout.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace L = kv717::layout;

namespace kv717app {
namespace {

// A zone expander's view shows its loops in the panel's rows.
static_assert(L::LoopsPerExpander == L::PanelLoops);

constexpr int RowFontPixels = 16;
constexpr int TypeItemHeight = 16;
// Room beside the longest event text in the dropped list: frame, item margins, scroll bar.
constexpr int EventListMargins = 12;
// Expander n stands at 96 + 48 * (n - 1): number 1 at 96, number 8 at 432.
constexpr int ExpanderColumnLeft = 96;
constexpr int ExpanderColumnPitch = 48;

/// The item lists of a loop-type box by type code, in the order of TypeListVariant.
constexpr std::array<int, 8> AllTypes = {0, 1, 2, 3, 4, 5, 6, 7};
constexpr std::array<int, 7> TypesButDoor = {0, 1, 2, 3, 4, 5, 6};
constexpr std::array<int, 6> ExpanderTypes = {0, 1, 2, 3, 4, 5};
constexpr std::array<int, 4> PairTypes = {1, 2, 3, 4};
// Variant v is entry v - 1 here, so the order must follow TypeListVariant. The spans point into
// the arrays above, which have to stay at namespace scope.
constexpr std::array<std::span<const int>, 4> TypeLists = {AllTypes, TypesButDoor, ExpanderTypes, PairTypes};

/// Type bytes beyond the type codes show as this type.
constexpr int AlarmLoopType = 1;

/// The items of a list at a height of their own, whatever the style would give them.
class FixedItemHeight : public QStyledItemDelegate {
public:
    FixedItemHeight(int height, QObject *parent) : QStyledItemDelegate(parent), m_height(height) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Keeps the style's width, so long names still count; the height alone is replaced.
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
    }

private:
    int m_height;
};

// Pads with a leading zero: 7 gives "07", 12 gives "12".
QString TwoDigits(int number) { return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')); }

} // namespace

// Clearing the box loses its selection, so the row's type has to be selected again from the image
// afterwards, as ShowPanelView and ShowExpanderView do.
void TypeBoxItemsSet(QComboBox *box, int variant)
{
    if (variant < 1 || variant > int(TypeLists.size()))
        return;
    box->clear();
    const QStringList names = kv717::LoopTypeNames();
    // An item's position is not its type code in general: in the 2-loop list, code 1 is the first
    // item, at position 0. Readers therefore go back from the item's text to the code.
    for (int code : TypeLists[std::size_t(variant - 1)])
        box->addItem(LoopTypeIcon(code), names.at(code));
}

void SetShlfTypeBox(QComboBox *box, int code)
{
    if (code < 0 || code >= kv717::LoopTypeCount)
        code = AlarmLoopType;
    // Searches by name because positions differ between lists: code 3 is item 3 of the full list
    // but item 2 of the 2-loop list. A type that is not offered gives -1, which empties the box.
    box->setCurrentIndex(box->findText(kv717::LoopTypeNames().at(code), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

LoopsPage::LoopsPage(kv717::ProgramState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("PageShlf"));
    BuildZoneSwitch();

    MakeLabel(this, "Label17", "Зона", 42, 128);
    MakeLabel(this, "Label3", "Тип шлейфа", 104, 128);
    MakeLabel(this, "Label4", "Код события", 272, 128);
    MakeLabel(this, "Label5", "Сброс", 384, 120);
    MakeLabel(this, "Label15", "питания", 384, 136);

    BuildLoopRows();
    BuildDelays();
    // Last, because it needs all the controls to exist, and because checking SwPanel during the
    // build must not reach SwExpClick while the rows are still null.
    ConnectHandlers();
}

void LoopsPage::BuildZoneSwitch()
{
    ZonesShlfSwitch = MakeGroup(this, "ZonesShlfSwitch", "Программируемое устройство", 8, 8, 505, 89);
    // A model without zone expanders hides the switch; its place says why rather than stay blank.
    m_noExpanders = Place(new QLabel(QStringLiteral("Зонных расширителей у этой модели нет: ниже — шлейфы самого прибора."),
                                     this),
                          QStringLiteral("ZonesShlfNote"), 8, 8, 505, 89);
    m_noExpanders->setWordWrap(true);
    m_noExpanders->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_noExpanders->hide();
    MakeLabel(ZonesShlfSwitch, "Label18", "Зонные расширители", 248, 16);
    MakeLabel(ZonesShlfSwitch, "Label19", "Вкл/Выкл", 448, 66);
    SwPanel = Place(new QRadioButton(QStringLiteral("Прибор"), ZonesShlfSwitch), QStringLiteral("SwPanel"), 24, 32, 64, 17);
    SwPanel->setChecked(true);
    // The narrow view buttons have room for their digit only with a tight indicator.
    TightenIndicator(SwPanel);
    m_view[0] = SwPanel;
    for (int n = 1; n <= L::Expanders; ++n) {
        const int left = ExpanderColumnLeft + ExpanderColumnPitch * (n - 1);
        const bool narrow = n <= 4;
        // The trailing n becomes the button's tag, from which SwExpClick learns the view; the
        // check boxes below carry theirs for ExpOnOff.
        m_view[n] = Place(new QRadioButton(QString::number(n), ZonesShlfSwitch), Numbered("SwExpZone", n), left,
                          narrow ? 36 : 32, narrow ? 25 : 41, narrow ? 17 : 25, n);
        // Stays disabled until ShowExpanderSwitches finds the expander switched on in the mask.
        m_view[n]->setEnabled(false);
        TightenIndicator(m_view[n]);
        m_onOff[n] = Place(new QCheckBox(ZonesShlfSwitch), Numbered("ZoneExpBox", n), left, 64, 17, 17, n);
        m_onOff[n]->setChecked(false);
    }
}

void LoopsPage::BuildLoopRows()
{
    // The row captions are large; a condensed face keeps "ШС8:" and "72" inside their places.
    QFont rowFont = font();
    rowFont.setPixelSize(RowFontPixels);
    rowFont.setStretch(QFont::Condensed);
    // The type names beside their pictures fill the type box, and the event texts their
    // box; condensed they fit them whole.
    QFont typeFont = font();
    typeFont.setStretch(QFont::Condensed);
    const QSize iconSize(LoopTypeIconSize, LoopTypeIconSize);
    // The box is the delegate's parent and so deletes it; setItemDelegate takes no ownership.
    const auto typeList = [](QComboBox *box) { box->setItemDelegate(new FixedItemHeight(TypeItemHeight, box)); };
    // The dropped list is as wide as the longest text, wider than the box.
    const auto eventList = [](QComboBox *box) {
        int longest = 0;
        for (const QString &text : kv717::EventCatalogue())
            longest = std::max(longest, box->fontMetrics().horizontalAdvance(text));
        box->view()->setMinimumWidth(longest + EventListMargins + box->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    };
    for (int r = 1; r <= L::PanelLoops; ++r) {
        const int top = LoopRowTop(r);
        // The labels of rows 1 and 2 get no flag, unlike their boxes; rows 7 and 8 have flagged
        // labels but box flags of their own.
        const int labelTag = r >= 3 ? LoopRowsFlag : 0;
        const int rowTag = r <= 6 ? LoopRowsFlag : (r == 7 ? Row7Flag : Row8Flag);

        m_rowName[r] = Place(new QLabel(QStringLiteral("ШС%1:").arg(r), this), Numbered("LabelShlf", r), 8, top, 37, 20,
                             labelTag);
        m_zone[r] = Place(new QLabel(TwoDigits(r), this), Numbered("ZonaLabel", r), 47, top, 18, 20, labelTag);
        for (QLabel *label : {m_rowName[r], m_zone[r]})
            label->setFont(rowFont);

        auto *type = Place(new LazyListBox(typeList, this), Numbered("FShlfType", r), 80, top, 145, 22, rowTag);
        // Setting the size makes the dropped list at once, so only when the style's differs.
        if (type->iconSize() != iconSize)
            type->setIconSize(iconSize);
        type->setFont(typeFont);
        type->setMaxVisibleItems(8);
        m_type[r] = type;
        auto *event = Place(new LazyListBox(eventList, this), Numbered("ShlfEvent", r), 240, top, 137, 21, rowTag);
        event->setFont(typeFont);
        m_event[r] = event;
        // One pixel below the row's top; Shape keeps the same offset when it moves the row.
        m_reset[r] = Place(new QCheckBox(this), Numbered("CheckBoxFire", r), 392, top + 1, 17, 17, rowTag);
        // A starting state: Shape and the two view methods decide later whether the box is seen.
        if (r <= 6)
            m_reset[r]->hide();
    }
}

void LoopsPage::BuildDelays()
{
    // Assigns the three labels and leaves the last two entries null until the boxes are stored at
    // the end of this method. Shape goes through all five without a null check.
    m_delayControls = {MakeLabel(this, "Label16", "Задержка, сек", 437, 128, DelayControlsFlag),
                       MakeLabel(this, "Label7", "Вход", 437, LoopRowTop(1) + 2, DelayControlsFlag),
                       MakeLabel(this, "Label8", "Выход", 437, LoopRowTop(2) + 2, DelayControlsFlag)};
    DelayInBox = Place(new QComboBox(this), QStringLiteral("DelayInBox"), 485, LoopRowTop(1), 40, 24, DelayControlsFlag);
    // Item i shows i steps in seconds, so an item's position equals the index stored in the image.
    for (int index = 0; index <= L::EntryDelayIndexMax; ++index)
        DelayInBox->addItem(QString::number(index * L::EntryDelayStepSeconds));
    DelayOutBox = Place(new QComboBox(this), QStringLiteral("DelayOutBox"), 485, LoopRowTop(2), 40, 24, DelayControlsFlag);
    for (int index = 0; index <= L::ExitDelayIndexMax; ++index)
        DelayOutBox->addItem(QString::number(index * L::ExitDelayStepSeconds));
    m_delayControls[3] = DelayInBox;
    m_delayControls[4] = DelayOutBox;
}

// The choice of signal matters. activated comes from the user alone, so filling a combo box by
// code stores nothing. toggled also follows setChecked, so filling a reset box runs
// ExpFireResetChange, and code that must not trigger a switch has to block its signals.
void LoopsPage::ConnectHandlers()
{
    for (int r = 1; r <= L::PanelLoops; ++r) {
        connect(m_type[r], &QComboBox::activated, this, [this, r] {
            TypeChange(r);
            emit loopEdited();
        });
        connect(m_event[r], &QComboBox::activated, this, [this, r] {
            ExpEventChange(r);
            emit loopEdited();
        });
        connect(m_reset[r], &QCheckBox::toggled, this, [this, r] { ExpFireResetChange(r); });
        // Listens to the text rather than to activated, so the tips also follow changes made while
        // a view is being filled.
        for (QComboBox *box : {m_type[r], m_event[r]})
            connect(box, &QComboBox::currentTextChanged, this, [this, r] { ShowLoopRowToolTip(r); });
    }
    for (int n = 0; n <= L::Expanders; ++n) {
        QRadioButton *view = m_view[n];
        // Changing the view toggles two buttons, the one left and the one chosen; the one left is
        // ignored.
        connect(view, &QRadioButton::toggled, this, [this, view](bool checked) {
            if (checked)
                SwExpClick(view);
        });
    }
    for (int n = 1; n <= L::Expanders; ++n) {
        QCheckBox *onOff = m_onOff[n];
        connect(onOff, &QCheckBox::toggled, this, [this, onOff] { ExpOnOff(onOff); });
    }
    connect(DelayInBox, &QComboBox::activated, this, &LoopsPage::DelayInBoxChange);
    connect(DelayOutBox, &QComboBox::activated, this, &LoopsPage::DelayOutBoxChange);
}

// Empty without a model as well as for a model without loops, so the loops over it simply do
// nothing.
std::span<const LoopRowPlace> LoopsPage::PanelRows() const
{
    const kv717::DeviceModel *model = m_state.Model();
    return model ? LoopRowsOf(model->loops) : std::span<const LoopRowPlace>();
}

kv717::LoopArrangement LoopsPage::Arrangement() const
{
    const kv717::DeviceModel *model = m_state.Model();
    return kv717::ArrangementOf(model ? model->loops : kv717::LoopSet::None);
}

// Sets visibility, places and item lists, but reads nothing from the image; Refresh has to follow
// to select the types and events. Boxes and labels are handled apart, because boxes belong to a
// row and labels to a position.
void LoopsPage::Shape(const kv717::DeviceModel &model)
{
    ZonesShlfSwitch->setVisible(model.HasZoneExpanderArea());
    // The note appears when there are loops but no expander area; with no loops the whole page is
    // out of use.
    m_noExpanders->setVisible(!model.HasZoneExpanderArea() && !LoopRowsOf(model.loops).empty());
    const std::span<const LoopRowPlace> rows = LoopRowsOf(model.loops);
    if (rows.empty())
        return;
    const kv717::LoopArrangement own = model.Arrangement();
    // Indexed by position, with entry 0 unused. For the 2-loop expander, rows 7 and 8 mark
    // positions 1 and 2, so labels 1 and 2 stay visible and 3 to 8 are hidden.
    std::array<bool, L::PanelLoops + 1> taken{};
    for (int r = 1; r <= L::PanelLoops; ++r) {
        const auto place = std::find_if(rows.begin(), rows.end(), [r](const LoopRowPlace &p) { return p.row == r; });
        const bool shown = place != rows.end();
        m_type[r]->setVisible(shown);
        m_event[r]->setVisible(shown);
        // A row without the flag offers the power reset only in a zone expander's view,
        // which shows its box itself.
        m_reset[r]->setVisible(shown && (own.CarriesReset(r) || model.HasZoneExpanderArea()));
        if (!shown)
            continue;
        taken[std::size_t(place->position)] = true;
        // Row 7 at position 1 moves to 152 + 32 * 0 = 152, and row 8 at position 2 to 184.
        const int top = LoopRowTop(place->position);
        m_type[r]->move(m_type[r]->x(), top);
        m_event[r]->move(m_event[r]->x(), top);
        m_reset[r]->move(m_reset[r]->x(), top + 1);
        TypeBoxItemsSet(m_type[r], place->types);
    }
    for (int p = 1; p <= L::PanelLoops; ++p) {
        m_rowName[p]->setVisible(taken[std::size_t(p)]);
        m_zone[p]->setVisible(taken[std::size_t(p)]);
    }
    for (QWidget *control : m_delayControls)
        control->setVisible(model.HasDelayByte());
}

void LoopsPage::Refresh()
{
    const kv717::DeviceModel *model = m_state.Model();
    if (!model || PanelRows().empty())
        return;
    // Comes before the rows: it sets which expander views may be chosen, with signals blocked so
    // that no view changes.
    if (model->HasZoneExpanderArea())
        ShowExpanderSwitches();
    // Set before the rows are filled, because a reset box that changes writes through
    // ExpFireResetChange to the loop of ActiveExpander. With the old number still there, panel
    // values would go into an expander's bytes.
    m_state.ActiveExpander = 0;
    // Called directly, since SwPanel sends no signal if it is already checked. If another view was
    // selected, checking it below fills the rows once more through SwExpClick.
    ExtSwitch(0);
    SwPanel->setChecked(true);
    if (model->HasDelayByte())
        ShowDelays();
}

void LoopsPage::ShowExpanderSwitches()
{
    const auto mask = kv717::ExpanderMaskByte::Read(m_state.ConfigImage());
    for (int n = 1; n <= L::Expanders; ++n) {
        // Unblocked, a changed box would run ExpOnOff, announcing a user's switch and jumping to
        // that expander's view.
        const QSignalBlocker silent(m_onOff[n]);
        m_onOff[n]->setChecked(mask.IsOn(n));
        m_view[n]->setEnabled(mask.IsOn(n));
    }
}

void LoopsPage::ShowDelays()
{
    const auto delays = kv717::Delays::Read(m_state.ConfigImage());
    const int entry = delays.EntryIndex();
    const int exit = delays.ExitIndex();
    // An index beyond the list empties the box instead of showing a wrong delay; the image keeps
    // its value.
    DelayInBox->setCurrentIndex(entry < DelayInBox->count() ? entry : -1);
    DelayOutBox->setCurrentIndex(exit < DelayOutBox->count() ? exit : -1);
    // Read from the image, not from row 1's box, so it does not depend on which view the rows
    // show.
    SetDelayInBoxEnabled(kv717::LoopBytes{0, 1}.Type(m_state.ConfigImage()).WindowPanelType() == L::DoorLoopType);
}

// Fills the rows but does not set ActiveExpander; the caller must have made it equal to view,
// since reset boxes that change here write to the active view's loops.
void LoopsPage::ExtSwitch(int view)
{
    if (view < 0 || view > L::Expanders)
        return;
    if (view == 0)
        ShowPanelView();
    else
        ShowExpanderView(view);
    // Must follow the filling, because it judges each row by the text now in its type box.
    RefreshEventByType(view);
    ShowZoneLabels(view);
}

void LoopsPage::ShowPanelView()
{
    const kv717::LoopArrangement own = Arrangement();
    // An expander view leaves its own item list in the boxes, so the panel's lists go back before
    // any type is selected.
    for (const LoopRowPlace &place : PanelRows())
        TypeBoxItemsSet(m_type[place.row], place.types);
    for (const LoopRowPlace &place : PanelRows()) {
        const int r = place.row;
        const kv717::LoopBytes loop{0, r};
        // Where the type byte carries no reset flag, the box is hidden, as an expander view may
        // have left it visible.
        if (own.CarriesReset(r)) {
            ShowFlaggedPanelRowType(r);
        } else {
            m_reset[r]->hide();
            SetShlfTypeBox(m_type[r], loop.Type(m_state.ConfigImage()).WindowPanelType());
        }
        ShowRowEvent(r, loop.Event(m_state.ConfigImage()));
    }
}

void LoopsPage::ShowExpanderView(int view)
{
    for (int r = 1; r <= L::LoopsPerExpander; ++r)
        TypeBoxItemsSet(m_type[r], ExpanderTypesList);
    for (int r = 1; r <= L::LoopsPerExpander; ++r) {
        const kv717::LoopBytes loop{view, r};
        const kv717::LoopTypeByte type = loop.Type(m_state.ConfigImage());
        // In the expander list, position and type code are the same (0 to 5), so this index serves
        // both for selecting the item and for the fire test below.
        const int index = type.WindowExpanderTypeIndex();
        m_type[r]->setCurrentIndex(index < m_type[r]->count() ? index : -1);
        ShowRowEvent(r, loop.Event(m_state.ConfigImage()));
        m_reset[r]->setEnabled(index == L::FireLoopType);
        // May run ExpFireResetChange, which puts the flag just read back into the same loop of the
        // active view.
        m_reset[r]->setChecked(type.FireReset());
        // The panel view hides this box in rows without a flag, so it is shown again here.
        m_reset[r]->show();
    }
}

void LoopsPage::ShowFlaggedPanelRowType(int r)
{
    const kv717::LoopTypeByte type = kv717::LoopBytes{0, r}.Type(m_state.ConfigImage());
    const int code = type.WindowFlaggedPanelType();
    SetShlfTypeBox(m_type[r], code);
    m_reset[r]->setEnabled(code == L::FireLoopType);
    m_reset[r]->setChecked(type.FireReset());
}

void LoopsPage::ShowRowEvent(int r, quint8 code)
{
    const int position = kv717::EventPosOf(code);
    // Catalogue positions count from 1 and box items from 0: position 5 selects item 4.
    // ExpEventChange adds the 1 back.
    m_event[r]->setCurrentIndex(kv717::IsCataloguePosition(position) ? position - 1 : -1);
}

void LoopsPage::ShowZoneLabels(int view)
{
    // Goes by position, not by row, since a moved row stands beside the label of its new place.
    for (int p = 1; p <= L::PanelLoops; ++p)
        m_zone[p]->setText(TwoDigits(L::ZoneNumber(view, p)));
}

void LoopsPage::RefreshEventByType(int view)
{
    // An empty type box (a type the list does not offer) is no "off": its event stays usable.
    const auto refresh = [this](int r) {
        m_event[r]->setEnabled(kv717::ShowsEvent(kv717::ShlfTypeByName(m_type[r]->currentText())));
    };
    // An expander view uses all eight rows; the panel view touches just the rows in the model's
    // table.
    if (view > 0) {
        for (int r = 1; r <= L::LoopsPerExpander; ++r)
            refresh(r);
        return;
    }
    for (const LoopRowPlace &place : PanelRows())
        refresh(place.row);
}

int LoopsPage::ZoneOfLoopRow(int r) const
{
    if (m_state.ActiveExpander > 0)
        return L::ZoneNumber(m_state.ActiveExpander, r);
    // The panel's zones come from the model's arrangement, because a moved row's number is not its
    // zone: row 7 at position 1 stands for zone 1.
    return Arrangement().ZoneOf(r);
}

void LoopsPage::ShowLoopRowToolTip(int r)
{
    const int zone = ZoneOfLoopRow(r);
    // Without a zone or a stored name, the tip is the box's text alone.
    const QString name = zone > 0 ? m_state.Card.ZoneName(zone) : QString();
    // The box's own text stays in the tip: the longest type names fill their box.
    for (QComboBox *box : {m_type[r], m_event[r]})
        box->setToolTip(name.isEmpty() ? box->currentText() : name + QLatin1Char('\n') + box->currentText());
}

void LoopsPage::ShowLoopRowToolTips()
{
    for (int r = 1; r <= L::PanelLoops; ++r)
        ShowLoopRowToolTip(r);
}

void LoopsPage::SetDelayInBoxEnabled(bool enabled)
{
    DelayInBox->setEnabled(enabled);
    QPalette palette = DelayInBox->palette();
    // Taken from the application's palette, not the box's own, which an earlier call has already
    // changed. Both Base and Button are set because styles differ in which one they paint a combo
    // box with.
    const QColor background = QApplication::palette().color(enabled ? QPalette::Base : QPalette::Window);
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Button, background);
    DelayInBox->setPalette(palette);
}

// A new type brings its default event and reset setting with it, replacing what the row had. The
// event byte is left as it was for a type that shows no event.
void LoopsPage::TypeChange(int r)
{
    const int type = kv717::ShlfTypeByName(m_type[r]->currentText());
    // An empty box or an unknown name gives no code, and nothing is stored.
    if (type < 0)
        return;
    const int view = m_state.ActiveExpander;

    m_event[r]->setEnabled(kv717::ShowsEvent(type));
    if (kv717::ShowsEvent(type)) {
        m_event[r]->setCurrentIndex(kv717::DefaultEventPos(type) - 1);
        // Called by hand, because setCurrentIndex does not send activated.
        ExpEventChange(r);
    }

    const bool fire = type == L::FireLoopType;
    m_reset[r]->setEnabled(fire);
    // If this changes the box, ExpFireResetChange writes the flag into the byte that still holds
    // the old type; the SetType at the end replaces that byte whole and therefore has to stay
    // last.
    m_reset[r]->setChecked(fire);
    // On a panel row whose byte carries no flag, a fire type is stored with the flag off, although
    // the box has just been checked.
    const bool flag = fire && (view != 0 || Arrangement().CarriesReset(r));

    // The entry delay counts only for a door loop 1.
    if (r == 1 && view == 0)
        SetDelayInBoxEnabled(type == L::DoorLoopType);

    kv717::LoopBytes{view, r}.SetType(m_state.ConfigImage(), kv717::LoopTypeByte::Encode(type, flag));
}

void LoopsPage::ExpEventChange(int r)
{
    kv717::LoopBytes{m_state.ActiveExpander, r}.SetEvent(m_state.ConfigImage(),
                                                         kv717::EventCodeAt(m_event[r]->currentIndex() + 1));
}

void LoopsPage::ExpFireResetChange(int r)
{
    const int view = m_state.ActiveExpander;
    // Such a panel byte has no reset flag to change. TypeChange and the filling of views can still
    // toggle the box, so the test is needed.
    if (view == 0 && !Arrangement().CarriesReset(r))
        return;
    const kv717::LoopBytes loop{view, r};
    // Reads the byte and changes the flag in it, so the type code is kept.
    loop.SetType(m_state.ConfigImage(), loop.Type(m_state.ConfigImage()).WithFireReset(m_reset[r]->isChecked()));
}

void LoopsPage::ExpOnOff(QCheckBox *sender)
{
    const int number = sender->property("tag").toInt();
    const bool on = sender->isChecked();
    // The mask is not written here; that is StoreExpander's work. The signal goes out before the
    // view changes, because a Refresh in answer to it returns to the panel view and would undo a
    // selection made earlier.
    emit expanderSwitched(number, on);
    if (on && number >= 1 && number <= L::Expanders)
        m_view[number]->setChecked(true);
}

// Leaves the check boxes and view buttons alone; ShowExpanderSwitches brings them into line with
// the mask at the next Refresh.
bool LoopsPage::StoreExpander(int number, bool on)
{
    if (number < 1 || number > L::Expanders)
        return false;
    const auto mask = kv717::ExpanderMaskByte::Read(m_state.ConfigImage());
    kv717::ExpanderMaskByte::Write(m_state.ConfigImage(), mask.With(number, on));
    return true;
}

void LoopsPage::SwExpClick(QRadioButton *sender)
{
    // Before ExtSwitch, so that reset boxes toggled while filling write to the new view's loops
    // and not to those of the view being left.
    m_state.ActiveExpander = sender->property("tag").toInt();
    ExtSwitch(m_state.ActiveExpander);
}

void LoopsPage::DelayInBoxChange()
{
    const int value = DelayInBox->currentText().toInt();
    const auto delays = kv717::Delays::Read(m_state.ConfigImage());
    // Turns seconds back into an index: item 3 shows three steps, and dividing by the step gives 3
    // again. Starting from the delays just read keeps the exit delay.
    kv717::Delays::Write(m_state.ConfigImage(), delays.WithEntryIndex(value / L::EntryDelayStepSeconds));
}

void LoopsPage::DelayOutBoxChange()
{
    const int value = DelayOutBox->currentText().toInt();
    const auto delays = kv717::Delays::Read(m_state.ConfigImage());
    // The exit delay has a step of its own; the entry delay just read is written back with it.
    kv717::Delays::Write(m_state.ConfigImage(), delays.WithExitIndex(value / L::ExitDelayStepSeconds));
}

} // namespace kv717app
