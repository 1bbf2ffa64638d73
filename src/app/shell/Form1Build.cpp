// The design of the window: every control with its name, caption, place, size, tag and
// first state. Handlers are connected last, so nothing runs while the controls are built.

#include "app/widgets/ClassicGroupBox.h"
#include "app/widgets/DesignPlace.h"
#include "app/pages/DeviceProfiles.h"
#include "app/pages/LoopsPage.h"
#include "app/shell/Form1.h"
#include "app/shell/Manual.h"
#include "app/widgets/PortBox.h"
#include "app/widgets/WheelGuard.h"

#include "model/EventCatalogue.h"
#include "model/ImageFields.h"
#include "model/ImageLayout.h"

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
#include <QStatusBar>
#include <QTabWidget>

using namespace kv717app;

namespace {

// Builds the whole window in one pass and then, in a separate step, ties its controls to the
// handlers. BuildWindow sets the font first, then the menu, the client area inside a scroller, the
// pages, the side panel and the status bar, and last takes the window's size from these parts. The
// order matters: the page builders need PageMain, and the side panel starts its Tab chain at
// DeviceTypeList. ConnectHandlers must follow BuildWindow, because it uses the stored controls and
// finds some menu items by the object names given to them here.
constexpr int ClientWidth = 670;
constexpr int ClientHeight = 511;
constexpr int StatusBarHeight = 19;

// The tab control and the side panel at the specified size; a larger window gives them its room.
constexpr QRect PagesPlace(4, 36, 540, 452);
// The places fit together: the pages end at x = 544, the panel starts at 548 and ends at 670,
// which is ClientWidth. Its height is 511 - 19 = 492, four pixels below the end of the pages at
// 488. A change to one number has to be carried to the others.
constexpr QRect PanelPlace(548, 0, 122, ClientHeight - StatusBarHeight);

/// The client area. At its smallest, the specified size, every control stands where it is
/// placed; a larger window widens and heightens the pages, and the side panel keeps to the
/// right edge.
class ClientArea : public QWidget {
public:
    // Takes the two widgets before either has a parent, since resizeEvent needs both pointers.
    // BuildWindow makes them children of this area afterwards.
    ClientArea(QWidget *pages, QWidget *panel) : m_pages(pages), m_panel(panel) {}

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The room beyond the minimum size, with each direction held at zero or more. A client
        // area of 800 x 600 against the minimum 670 x 492 gives 130 x 108: the pages become 670 x
        // 560 and the panel moves to x = 678 with a height of 600.
        const QSize extra = (size() - minimumSize()).expandedTo(QSize(0, 0));
        m_pages->resize(PagesPlace.size() + extra);
        // The extra width is added to both the left and the right edge, so the panel shifts but
        // stays 122 wide; the extra height moves the bottom edge alone.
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
    // Set before the controls are made, so that those built inside the window inherit it.
    QFont dialogFont = font();
    dialogFont.setPixelSize(DialogFontPixels);
    setFont(dialogFont);

    BuildMenu();

    auto *pages = new QTabWidget;
    auto *panel = new QFrame;
    auto *central = new ClientArea(pages, panel);
    central->setObjectName(QStringLiteral("ClientArea"));
    // This minimum is also the zero point of ClientArea::resizeEvent, which treats every pixel
    // above it as extra room.
    central->setMinimumSize(ClientWidth, ClientHeight - StatusBarHeight);
    // The window has at least its specified size where the screen holds it; on a smaller
    // screen it fits the screen and its content scrolls (FitToScreen).
    auto *scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("ClientScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    // Not a stop of its own for Tab: it only carries the client area.
    scroller->setFocusPolicy(Qt::NoFocus);
    // The scroller stretches the client area with the window but not below its minimum size; under
    // that, scroll bars appear. Without this the area would keep its own size and resizeEvent
    // would have no room to share out.
    scroller->setWidgetResizable(true);
    // Puts the client area under the scroller, which owns it from here on. Controls made in it
    // below are therefore already inside the window.
    scroller->setWidget(central);
    setCentralWidget(scroller);

    MakeLabel(central, "Label26", "Тип прибора", 8, 12);
    DeviceTypeList = Place(new QComboBox(central), QStringLiteral("DeviceTypeList"), 84, 8, 440, 21);

    pages->setParent(central);
    PageMain = Place(pages, QStringLiteral("PageMain"), PagesPlace.x(), PagesPlace.y(), PagesPlace.width(),
                     PagesPlace.height());
    // Each page is appended as it is built, so the order of these calls is the order of the tabs.
    BuildLoopPage();
    BuildRadioPage();
    BuildInputsPage();
    BuildPartitionsPage();
    BuildObjectPage();
    // Chosen by the page itself and not by an index, so a new order of tabs would not change which
    // one opens first.
    PageMain->setCurrentWidget(PageShlf);

    panel->setParent(central);
    BuildSidePanel(panel);

    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    // The height is fixed because the window's full height, worked out below, counts on exactly
    // these pixels.
    bar->setFixedHeight(StatusBarHeight);
    StatusLabel = new QLabel(bar);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    bar->addWidget(StatusLabel, 1);
    setStatusBar(bar);

    // ClientHeight already includes the status bar, so only the menu is added: a menu bar of 21
    // pixels would give 670 x 532. The size hint is asked because the window has not been laid out
    // yet, and it has to come after BuildMenu, when the bar has its items.
    m_fullSize = QSize(ClientWidth, menuBar()->sizeHint().height() + ClientHeight);
    setMinimumSize(m_fullSize);
    resize(m_fullSize);
}

void TForm1::BuildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // Makes one item, owned by its menu. The object name is more than a label: ConnectHandlers
    // looks up the items that have no member of their own by it, so a name changed here must be
    // changed there too.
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
    QAction *sites = item(file, "SitesItem", "О&бъекты...");
    sites->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    // This can be connected while the menu is being built, since triggered comes when the item is
    // activated, not when it is made or given a shortcut.
    connect(sites, &QAction::triggered, this, &TForm1::SitesWindowItemClick);
    file->addSeparator()->setObjectName(QStringLiteral("N7"));
    N8 = item(file, "N8", "Выход");
    N8->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *service = bar->addMenu(QStringLiteral("С&ервис"));
    service->setObjectName(QStringLiteral("N9"));
    N10 = item(service, "N10", "&Список шлейфов...");
    CompareFileItem = item(service, "CompareFileItem", "Сравнить с &файлом...");
    CompareDeviceItem = item(service, "CompareDeviceItem", "Сравнить с &прибором...");
    FindDeviceItem = item(service, "FindDeviceItem", "&Найти прибор...");
    SeriesItem = item(service, "SeriesItem", "Се&рия...");
    BuildCarryItems(file, service);
    SaveLoopListItem = item(service, "SaveLoopListItem", "Сохранить список шлейфов &как...");
    connect(item(service, "TeamServerItem", "&Общая база объектов..."), &QAction::triggered, this,
            &TForm1::TeamServerItemClick);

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
    // ExchangeBusyChanged finds the frame by this name and rests the keyboard focus on it while a
    // session runs.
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
    // Each call puts one control right after the one before it, so the pairs must be made in
    // sequence: model to port, port to Read, Read to Write, Write to Exit.
    for (QWidget *next : std::initializer_list<QWidget *>{PortNameBox, ButtonRead, ButtonWrite, BtnClose}) {
        setTabOrder(previous, next);
        previous = next;
    }
}

void TForm1::BuildLoopPage()
{
    // Made inside the tab control, so that its controls take the window's font as they are placed.
    PageShlf = new LoopsPage(m_state, PageMain);
    PageMain->addTab(PageShlf, QStringLiteral("Шлейфы"));
    connect(PageShlf, &LoopsPage::expanderSwitched, this, &TForm1::ExpToggle);
}

void TForm1::BuildRadioPage()
{
    // Made without a parent, unlike the loops page; addTab moves it into the tab control, which
    // then owns it.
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
    // activated comes from the user's choice and not from setCurrentIndex. ExchangeModelSwitched
    // relies on this: it sets the index itself and then calls DeviceTypeListChange directly.
    connect(DeviceTypeList, &QComboBox::activated, this, &TForm1::DeviceTypeListActivated);
    // Unlike activated, this signal also comes when code changes the text of the box.
    connect(PortNameBox, &QComboBox::editTextChanged, this, &TForm1::PortNameBoxChange);
    connect(BtnClose, &QPushButton::clicked, this, &TForm1::BtnCloseClick);
    connect(N8, &QAction::triggered, this, &TForm1::N8Click);
    connect(N6, &QAction::triggered, this, &TForm1::N6Click);
    connect(N4, &QAction::triggered, this, &TForm1::N4Click);
    // The search goes down through the menus. A name that matches nothing gives a null pointer,
    // and the item would then do nothing, with no more than a warning at run time.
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
    connect(SeriesItem, &QAction::triggered, this, &TForm1::SeriesItemClick);
    connect(SaveLoopListItem, &QAction::triggered, this, &TForm1::SaveLoopListItemClick);

    kv717app::GuardWheel(this, {DeviceTypeList});
}
