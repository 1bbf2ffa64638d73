// The design of the window: every control with its name, caption, place, size, tag and
// first state. Handlers are connected last, so nothing runs while the controls are built.

#include "app/widgets/ClassicGroupBox.h"
#include "app/pages/DeviceProfiles.h"
#include "app/pages/LoopsPage.h"
#include "app/shell/Form1.h"
#include "app/widgets/DesignPlacing.h"
#include "app/shell/Manual.h"
#include "app/widgets/PortBox.h"
#include "app/widgets/SpinButtons.h"
#include "app/widgets/WheelGuard.h"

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

constexpr int ClientWidth = 670;
constexpr int ClientHeight = 511;
constexpr int StatusBarHeight = 19;
constexpr int DialogFontPixels = 11;   // the 8-point dialog font on a 96-dpi screen

// The tab control and the side panel at the specified size; a larger window gives them its room.
constexpr QRect PagesPlace(4, 36, 540, 452);
constexpr QRect PanelPlace(548, 0, 122, ClientHeight - StatusBarHeight);

/// A new page at the end of the tab control.
QWidget *AddPage(QTabWidget *pages, const char *name, const char *caption)
{
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    pages->addTab(page, QString::fromUtf8(caption));
    return page;
}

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
    // Made inside the tab control, so that its controls take the window's font as they are placed.
    PageShlf = new LoopsPage(m_state, PageMain);
    PageMain->addTab(PageShlf, QStringLiteral("Шлейфы"));
    connect(PageShlf, &LoopsPage::expanderSwitched, this, &TForm1::ExpToggle);
}

void TForm1::BuildRadioPage()
{
    namespace L = kv717::layout;
    PageRadio = AddPage(PageMain, "PageRadio", "Радиоканал");

    RadioCheckGroup = MakeGroup(PageRadio, "RadioCheckGroup", "Контроль канала связи", 72, 48, 145, 65);
    QuickRCheck = Place(new QRadioButton(QStringLiteral("Быстрый"), RadioCheckGroup), QStringLiteral("QuickRCheck"), 16, 16, 113, 17);
    SlowRCheck = Place(new QRadioButton(QStringLiteral("Медленный"), RadioCheckGroup), QStringLiteral("SlowRCheck"), 16, 40, 113, 17);

    Label9 = MakeLabel(PageRadio, "Label9", "Период контроля", 291, 45, RadioFiguresFlag);
    Label10 = MakeLabel(PageRadio, "Label10", "канала, сек", 291, 61, RadioFiguresFlag);
    MakeLabel(PageRadio, "Label11", "Число посылок", 291, 96, RadioFiguresFlag);
    MakeLabel(PageRadio, "Label12", "по тревоге", 291, 112, RadioFiguresFlag);
    MakeLabel(PageRadio, "Label13", "Число посылок", 291, 143, RadioFiguresFlag);
    MakeLabel(PageRadio, "Label14", "по изменению", 291, 159, RadioFiguresFlag);

    const auto field = [this](const char *name, int top, int value, int maxLength) {
        auto *edit = Place(new QLineEdit(QString::number(value), PageRadio), QString::fromLatin1(name), 384, top, 33, 25,
                           RadioFiguresFlag);
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        return edit;
    };
    const auto spin = [this](QLineEdit *edit, const char *name, int minimum, int maximum, int position) {
        auto *buttons = new SpinButtons(edit, minimum, maximum, position, PageRadio);
        buttons->setObjectName(QString::fromLatin1(name));
        buttons->setProperty("tag", int(RadioFiguresFlag));
        return buttons;
    };
    const quint8 *factory = FactoryImageOf(nullptr);
    const int period = kv717::RadioCheckPeriod::Read(factory);
    RadioCheckBox = field("RadioCheckBox", 48, period, 3);
    RadioCheckSpin = spin(RadioCheckBox, "RadioCheckSpin", L::RadioCheckPeriodMin, L::RadioCheckPeriodMax, period);
    AlarmTxQuant = field("AlarmTxQuant", 99, factory[L::AlarmTxCount], 2);
    AlarmTxQuantSpin = spin(AlarmTxQuant, "AlarmTxQuantSpin", L::TxCountMin, L::TxCountMax, factory[L::AlarmTxCount]);
    ChangeTxQuant = field("ChangeTxQuant", 149, factory[L::ChangeTxCount], 0);
    ChangeTxQuantSpin = spin(ChangeTxQuant, "ChangeTxQuantSpin", L::TxCountMin, L::TxCountMax, factory[L::ChangeTxCount]);
}

void TForm1::BuildInputsPage()
{
    PageInput2 = AddPage(PageMain, "PageInput2", "Доп.входы");

    auto *group = MakeGroup(PageInput2, "ActiveLeveGroup", "Уровень входа POW", 48, 45, 145, 68);
    // The note is as wide as its group; a condensed face keeps it whole.
    QLabel *note = MakeLabel(group, "Label20", "(при наличии сети 220 В)", 4, 20);
    QFont condensed = note->font();
    condensed.setPixelSize(DialogFontPixels);
    condensed.setStretch(QFont::Condensed);
    note->setFont(condensed);
    note->adjustSize();
    Active0Butt = Place(new QRadioButton(QStringLiteral("'0'"), group), QStringLiteral("Active0Butt"), 16, 40, 49, 17);
    Active1Butt = Place(new QRadioButton(QStringLiteral("'1'"), group), QStringLiteral("Active1Butt"), 88, 40, 49, 17);
}

void TForm1::BuildPartitionsPage()
{
    PageRazd = AddPage(PageMain, "PageRazd", "Доп.разделы");

    auto *group = MakeGroup(PageRazd, "GroupBox1", "Расширители разделов", 72, 48, 401, 65);
    MakeLabel(group, "Label6", "Вкл/Выкл", 329, 27);
    for (int n = 1; n <= kv717::layout::Expanders; ++n)
        Place(new QCheckBox(QString::number(n), group), Numbered("ExpBox", n), 16 + 40 * (n - 1), 25, 33, 17, n);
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

    const auto onSelected = [this](QRadioButton *button, auto handler) {
        connect(button, &QRadioButton::toggled, this, [this, handler](bool checked) {
            if (checked)
                (this->*handler)();
        });
    };
    for (int n = 1; n <= kv717::layout::Expanders; ++n) {
        auto *partition = Series<QCheckBox>("ExpBox", n);
        connect(partition, &QCheckBox::toggled, this, [this, partition] { ExpZH8OnOff(partition); });
    }

    connect(RadioCheckBox, &QLineEdit::textChanged, this, &TForm1::RadioCheckBoxChange);
    RadioCheckBox->installEventFilter(this);
    connect(AlarmTxQuant, &QLineEdit::textChanged, this, &TForm1::AlarmTxQuantChange);
    connect(ChangeTxQuant, &QLineEdit::textChanged, this, &TForm1::ChangeTxQuantChange);
    onSelected(Active0Butt, &TForm1::Active0ButtClick);
    onSelected(Active1Butt, &TForm1::Active1ButtClick);
    onSelected(QuickRCheck, &TForm1::QuickRCheckClick);
    onSelected(SlowRCheck, &TForm1::SlowRCheckClick);
    kv717app::GuardWheel(this, {DeviceTypeList});
}
