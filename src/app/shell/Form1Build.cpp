// The design of the window: every control with its name, caption, place, size, tag and
// first state. Handlers are connected last, so nothing runs while the controls are built.

#include "app/widgets/ClassicGroupBox.h"
#include "app/widgets/DesignPlace.h"
#include "app/pages/DeviceProfiles.h"
#include "app/shell/Form1.h"
#include "app/widgets/LazyListBox.h"
#include "app/widgets/LoopTypeIcons.h"
#include "app/shell/Manual.h"
#include "app/widgets/PortBox.h"
#include "app/widgets/WheelGuard.h"

#include "model/EventCatalogue.h"
#include "model/ImageLayout.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QStatusBar>
#include <QTabWidget>

#include <algorithm>

using namespace kv717app;

namespace {

constexpr int ClientWidth = 670;
constexpr int ClientHeight = 511;
constexpr int StatusBarHeight = 19;
constexpr int RowFontPixels = 16;
constexpr int TypeItemHeight = 16;
// Room beside the longest event text in the dropped list: frame, item margins, scroll bar.
constexpr int EventListMargins = 12;

// The tab control and the side panel at the specified size; a larger window gives them its room.
constexpr QRect PagesPlace(4, 36, 540, 452);
constexpr QRect PanelPlace(548, 0, 122, ClientHeight - StatusBarHeight);

constexpr int ExpanderColumnLeft = 96;
constexpr int ExpanderColumnPitch = 48;

/// A new page at the end of the tab control.
QWidget *AddPage(QTabWidget *pages, const char *name, const char *caption)
{
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    pages->addTab(page, QString::fromUtf8(caption));
    return page;
}

/// The items of a list at a height of their own, whatever the style would give them.
class FixedItemHeight : public QStyledItemDelegate {
public:
    FixedItemHeight(int height, QObject *parent) : QStyledItemDelegate(parent), m_height(height) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
    }

private:
    int m_height;
};

/// The client area. At its smallest, the specified size, every control stands where it is
/// placed; a larger window widens and heightens the pages, and the side panel keeps to the
/// right edge.
class ClientArea : public QWidget {
public:
    ClientArea(QWidget *pages, QWidget *panel) : m_pages(pages), m_panel(panel) {}

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const QSize extra = (size() - minimumSize()).expandedTo(QSize(0, 0));
        m_pages->resize(PagesPlace.size() + extra);
        m_panel->setGeometry(PanelPlace.adjusted(extra.width(), 0, extra.width(), extra.height()));
    }

private:
    QWidget *m_pages;
    QWidget *m_panel;
};

} // namespace

void TForm1::BuildWindow()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Програматор KV-717ZC8"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    QFont dialogFont = font();
    dialogFont.setPixelSize(DialogFontPixels);
    setFont(dialogFont);

    BuildMenu();

    auto *pages = new QTabWidget;
    auto *panel = new QFrame;
    auto *central = new ClientArea(pages, panel);
    central->setObjectName(QStringLiteral("ClientArea"));
    central->setMinimumSize(ClientWidth, ClientHeight - StatusBarHeight);
    // The window has at least its specified size where the screen holds it; on a smaller
    // screen it fits the screen and its content scrolls (FitToScreen).
    auto *scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("ClientScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    // Not a stop of its own for Tab: it only carries the client area.
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidgetResizable(true);
    scroller->setWidget(central);
    setCentralWidget(scroller);

    MakeLabel(central, "Label26", "Тип прибора", 8, 12);
    DeviceTypeList = Place(new QComboBox(central), QStringLiteral("DeviceTypeList"), 84, 8, 440, 21);

    pages->setParent(central);
    PageMain = Place(pages, QStringLiteral("PageMain"), PagesPlace.x(), PagesPlace.y(), PagesPlace.width(),
                     PagesPlace.height());
    BuildLoopPage();
    BuildRadioPage();
    BuildInputsPage();
    BuildPartitionsPage();
    BuildObjectPage();
    PageMain->setCurrentWidget(PageShlf);

    panel->setParent(central);
    BuildSidePanel(panel);

    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    bar->setFixedHeight(StatusBarHeight);
    StatusLabel = new QLabel(bar);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    bar->addWidget(StatusLabel, 1);
    setStatusBar(bar);

    m_fullSize = QSize(ClientWidth, menuBar()->sizeHint().height() + ClientHeight);
    setMinimumSize(m_fullSize);
    resize(m_fullSize);
}

void TForm1::BuildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    const auto item = [this](QMenu *menu, const char *name, const char *caption) {
        QAction *action = menu->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };

    QMenu *file = bar->addMenu(QStringLiteral("&Файл"));
    file->setObjectName(QStringLiteral("N1"));
    N4 = item(file, "N4", "&Открыть...");
    N4->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    item(file, "N2", "&Сохранить")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    item(file, "N3", "Сохранить &как...");
    item(file, "JournalItem", "&Журнал...");
    item(file, "PrintCardItem", "Печать карточки объекта...");
    item(file, "SaveCardPdfItem", "Сохранить карточку в PDF...");
    file->addSeparator()->setObjectName(QStringLiteral("N7"));
    N8 = item(file, "N8", "Выход");
    N8->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *service = bar->addMenu(QStringLiteral("С&ервис"));
    service->setObjectName(QStringLiteral("N9"));
    N10 = item(service, "N10", "&Список шлейфов...");
    CompareFileItem = item(service, "CompareFileItem", "Сравнить с &файлом...");
    CompareDeviceItem = item(service, "CompareDeviceItem", "Сравнить с &прибором...");
    FindDeviceItem = item(service, "FindDeviceItem", "&Найти прибор...");

    // Alt+П belongs to "Прочитать", on the side panel.
    QMenu *help = bar->addMenu(QStringLiteral("По&мощь"));
    help->setObjectName(QStringLiteral("N5"));
    N6 = item(help, "N6", "О программе...");
    QAction *manual = item(help, "ManualItem", "Руководство");
    manual->setShortcut(QKeySequence(Qt::Key_F1));
    connect(manual, &QAction::triggered, this, [this] { kv717app::OpenManual(this); });
}

void TForm1::BuildSidePanel(QFrame *panel)
{
    Place(panel, QStringLiteral("Panel1"), PanelPlace.x(), PanelPlace.y(), PanelPlace.width(), PanelPlace.height());
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);

    MakeLabel(panel, "Label1", "Порт", 12, 12);
    PortNameBox = Place(new kv717app::PortBox(panel), QStringLiteral("PortNameBox"), 12, 28, 97, 21);
    PortNameBox->setEditable(true);
    // Every keystroke is a port choice of its own: no completion, no items added on Return.
    PortNameBox->setCompleter(nullptr);
    PortNameBox->setInsertPolicy(QComboBox::NoInsert);

    ButtonRead = Place(new QPushButton(QStringLiteral("&Прочитать"), panel), QStringLiteral("ButtonRead"), 12, 72, 97, 25);
    ButtonWrite = Place(new QPushButton(QStringLiteral("&Записать"), panel), QStringLiteral("ButtonWrite"), 12, 104, 97, 25);
    auto *debug = Place(new QLineEdit(QStringLiteral("Отладка"), panel), QStringLiteral("Edit1"), 12, 140, 97, 21);
    debug->hide();
    BtnClose = Place(new QPushButton(QStringLiteral("Выход"), panel), QStringLiteral("BtnClose"), 12, 448, 97, 25);
    // The port and the exchange come right after the model, before the pages' many controls.
    QWidget *previous = DeviceTypeList;
    for (QWidget *next : std::initializer_list<QWidget *>{PortNameBox, ButtonRead, ButtonWrite, BtnClose}) {
        setTabOrder(previous, next);
        previous = next;
    }
}

void TForm1::BuildLoopPage()
{
    PageShlf = AddPage(PageMain, "PageShlf", "Шлейфы");

    BuildZoneSwitch(PageShlf);

    MakeLabel(PageShlf, "Label17", "Зона", 42, 128);
    MakeLabel(PageShlf, "Label3", "Тип шлейфа", 104, 128);
    MakeLabel(PageShlf, "Label4", "Код события", 272, 128);
    MakeLabel(PageShlf, "Label5", "Сброс", 384, 120);
    MakeLabel(PageShlf, "Label15", "питания", 384, 136);

    BuildLoopRows(PageShlf);
    BuildDelays(PageShlf);
}

void TForm1::BuildZoneSwitch(QWidget *page)
{
    ZonesShlfSwitch = MakeGroup(page, "ZonesShlfSwitch", "Программируемое устройство", 8, 8, 505, 89);
    MakeLabel(ZonesShlfSwitch, "Label18", "Зонные расширители", 248, 16);
    MakeLabel(ZonesShlfSwitch, "Label19", "Вкл/Выкл", 448, 66);
    SwPanel = Place(new QRadioButton(QStringLiteral("Прибор"), ZonesShlfSwitch), QStringLiteral("SwPanel"), 24, 32, 64, 17);
    SwPanel->setChecked(true);
    // The narrow view buttons have room for their digit only with a tight indicator.
    TightenIndicator(SwPanel);
    for (int n = 1; n <= kv717::layout::Expanders; ++n) {
        const int left = ExpanderColumnLeft + ExpanderColumnPitch * (n - 1);
        const bool narrow = n <= 4;
        auto *view = Place(new QRadioButton(QString::number(n), ZonesShlfSwitch), Numbered("SwExpZone", n), left,
                           narrow ? 36 : 32, narrow ? 25 : 41, narrow ? 17 : 25, n);
        view->setEnabled(false);
        TightenIndicator(view);
        auto *onOff = Place(new QCheckBox(ZonesShlfSwitch), Numbered("ZoneExpBox", n), left, 64, 17, 17, n);
        onOff->setChecked(false);
    }
}

void TForm1::BuildLoopRows(QWidget *page)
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
    const auto typeList = [](QComboBox *box) { box->setItemDelegate(new FixedItemHeight(TypeItemHeight, box)); };
    // The dropped list is as wide as the longest text, wider than the box.
    const auto eventList = [](QComboBox *box) {
        int longest = 0;
        for (const QString &text : kv717::EventCatalogue())
            longest = std::max(longest, box->fontMetrics().horizontalAdvance(text));
        box->view()->setMinimumWidth(longest + EventListMargins + box->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    };
    for (int r = 1; r <= kv717::layout::PanelLoops; ++r) {
        const int top = LoopRowTop(r);
        const int labelTag = r >= 3 ? LoopRowsFlag : 0;
        const int rowTag = r <= 6 ? LoopRowsFlag : (r == 7 ? Row7Flag : Row8Flag);

        auto *name = Place(new QLabel(QStringLiteral("ШС%1:").arg(r), page), Numbered("LabelShlf", r), 8, top, 37, 20, labelTag);
        auto *zone = Place(new QLabel(QStringLiteral("%1").arg(r, 2, 10, QLatin1Char('0')), page), Numbered("ZonaLabel", r),
                           47, top, 18, 20, labelTag);
        for (QLabel *label : {name, zone})
            label->setFont(rowFont);

        auto *type = Place(new LazyListBox(typeList, page), Numbered("FShlfType", r), 80, top, 145, 22, rowTag);
        // Setting the size makes the dropped list at once, so only when the style's differs.
        if (type->iconSize() != iconSize)
            type->setIconSize(iconSize);
        type->setFont(typeFont);
        type->setMaxVisibleItems(8);
        connect(type, &QComboBox::currentTextChanged, this, [this, r] { ShowLoopRowToolTip(r); });
        auto *event = Place(new LazyListBox(eventList, page), Numbered("ShlfEvent", r), 240, top, 137, 21, rowTag);
        event->setFont(typeFont);
        connect(event, &QComboBox::currentTextChanged, this, [this, r] { ShowLoopRowToolTip(r); });
        auto *reset = Place(new QCheckBox(page), Numbered("CheckBoxFire", r), 392, top + 1, 17, 17, rowTag);
        if (r <= 6)
            reset->hide();
    }
}

void TForm1::BuildDelays(QWidget *page)
{
    MakeLabel(page, "Label16", "Задержка, сек", 437, 128, DelayControlsFlag);
    MakeLabel(page, "Label7", "Вход", 437, LoopRowTop(1) + 2, DelayControlsFlag);
    MakeLabel(page, "Label8", "Выход", 437, LoopRowTop(2) + 2, DelayControlsFlag);
    DelayInBox = Place(new QComboBox(page), QStringLiteral("DelayInBox"), 485, LoopRowTop(1), 40, 24, DelayControlsFlag);
    for (int index = 0; index <= kv717::layout::EntryDelayIndexMax; ++index)
        DelayInBox->addItem(QString::number(index * kv717::layout::EntryDelayStepSeconds));
    DelayOutBox = Place(new QComboBox(page), QStringLiteral("DelayOutBox"), 485, LoopRowTop(2), 40, 24, DelayControlsFlag);
    for (int index = 0; index <= kv717::layout::ExitDelayIndexMax; ++index)
        DelayOutBox->addItem(QString::number(index * kv717::layout::ExitDelayStepSeconds));
}

void TForm1::BuildRadioPage()
{
    PageRadio = new RadioPage(m_state);
    PageMain->addTab(PageRadio, QStringLiteral("Радиоканал"));
}

void TForm1::BuildInputsPage()
{
    PageInput2 = new InputsPage(m_state);
    PageMain->addTab(PageInput2, QStringLiteral("Доп.входы"));
}

void TForm1::BuildPartitionsPage()
{
    PageRazd = new PartitionsPage(m_state);
    PageMain->addTab(PageRazd, QStringLiteral("Доп.разделы"));
}

void TForm1::ConnectHandlers()
{
    connect(DeviceTypeList, &QComboBox::activated, this, &TForm1::DeviceTypeListActivated);
    connect(PortNameBox, &QComboBox::editTextChanged, this, &TForm1::PortNameBoxChange);
    connect(BtnClose, &QPushButton::clicked, this, &TForm1::BtnCloseClick);
    connect(N8, &QAction::triggered, this, &TForm1::N8Click);
    connect(N6, &QAction::triggered, this, &TForm1::N6Click);
    connect(N4, &QAction::triggered, this, &TForm1::N4Click);
    connect(findChild<QAction *>(QStringLiteral("N2")), &QAction::triggered, this, &TForm1::N2Click);
    connect(findChild<QAction *>(QStringLiteral("N3")), &QAction::triggered, this, &TForm1::N3Click);
    connect(findChild<QAction *>(QStringLiteral("JournalItem")), &QAction::triggered, this,
            &TForm1::JournalWindowItemClick);
    connect(findChild<QAction *>(QStringLiteral("PrintCardItem")), &QAction::triggered, this,
            &TForm1::PrintCardItemClick);
    connect(findChild<QAction *>(QStringLiteral("SaveCardPdfItem")), &QAction::triggered, this,
            &TForm1::SaveCardPdfItemClick);
    connect(N10, &QAction::triggered, this, &TForm1::N10Click);
    connect(CompareFileItem, &QAction::triggered, this, &TForm1::CompareFileItemClick);
    connect(CompareDeviceItem, &QAction::triggered, this, &TForm1::CompareDeviceItemClick);
    connect(FindDeviceItem, &QAction::triggered, this, &TForm1::FindDeviceItemClick);

    for (int r = 1; r <= kv717::layout::PanelLoops; ++r) {
        auto *type = Series<QComboBox>("FShlfType", r);
        connect(type, &QComboBox::activated, this, [this, type] { TypeChange(type); });
        auto *event = Series<QComboBox>("ShlfEvent", r);
        connect(event, &QComboBox::activated, this, [this, event] { ExpEventChange(event); });
        auto *reset = Series<QCheckBox>("CheckBoxFire", r);
        connect(reset, &QCheckBox::toggled, this, [this, reset] { ExpFireResetChange(reset); });
    }

    for (int n = 0; n <= kv717::layout::Expanders; ++n) {
        auto *view = n == 0 ? SwPanel : Series<QRadioButton>("SwExpZone", n);
        connect(view, &QRadioButton::toggled, this, [this, view](bool checked) {
            if (checked)
                SwExpClick(view);
        });
    }
    for (int n = 1; n <= kv717::layout::Expanders; ++n) {
        auto *zone = Series<QCheckBox>("ZoneExpBox", n);
        connect(zone, &QCheckBox::toggled, this, [this, zone] { ExpOnOff(zone); });
    }

    connect(DelayInBox, &QComboBox::activated, this, &TForm1::DelayInBoxChange);
    connect(DelayOutBox, &QComboBox::activated, this, &TForm1::DelayOutBoxChange);
    kv717app::GuardWheel(this, {DeviceTypeList});
}
