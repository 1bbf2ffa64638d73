// What each control of the window writes: every setting the window shows, set through its
// control as the user sets it, must change the image exactly as the settings writer behind
// `apply` does with the same value. A control wired to another setting's bits fails here.

#include "WindowFixture.h"

#include "model/ImageSettings.h"
#include "model/Zones.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>

#include <array>

using namespace fixture;

namespace {

/// How a control takes a value.
enum class Kind {
    Box,    ///< a drop-down: an item is chosen
    Check,  ///< a check box: it is clicked
    Pair,   ///< two radio buttons: the one not selected is clicked
};

/// What the user does first when the control is disabled.
enum class Needs {
    Nothing,
    EventType,    ///< a loop type that has an event, in the row's type box
    FireType,     ///< the fire type, in the row's type box
    DoorOnLoop1,  ///< the door type on the device's loop 1
};

/// One row of the table: the settings it covers (anchored patterns over the describer's
/// place and name) and the control that edits them. A loop row's control is the one of its
/// prefix in the row captioned with the loop's number, in the view of the place's expander.
struct ControlRow {
    const char *place;
    const char *name;
    Kind kind;
    const char *control;  ///< object name ("%1": the number in the name), or a loop row's prefix
    bool loopRow = false;
    const char *other = "";  ///< a pair's second button
    const char *unit = "";   ///< what the describer writes after a box item's text
    Needs needs = Needs::Nothing;
};

constexpr char OwnLoop[] = R"(Прибор, шлейф (\d) \(зона \d+\))";
constexpr char ExpanderLoop[] = R"(Расширитель (\d), шлейф (\d) \(зона \d+\))";

const std::array<ControlRow, 12> Table = {{
    {"Задержки", "вход", Kind::Box, "DelayInBox", false, "", " с", Needs::DoorOnLoop1},
    {"Задержки", "выход", Kind::Box, "DelayOutBox", false, "", " с"},
    {"Радиоканал", "контроль канала связи", Kind::Pair, "QuickRCheck", false, "SlowRCheck"},
    {"Доп.входы", "уровень входа POW", Kind::Pair, "Active0Butt", false, "Active1Butt"},
    {"Зонные расширители", R"(расширитель (\d))", Kind::Check, "ZoneExpBox%1"},
    {"Расширители разделов", R"(расширитель (\d))", Kind::Check, "ExpBox%1"},
    {OwnLoop, "тип", Kind::Box, "FShlfType", true},
    {OwnLoop, "событие", Kind::Box, "ShlfEvent", true, "", "", Needs::EventType},
    {OwnLoop, "сброс питания", Kind::Check, "CheckBoxFire", true, "", "", Needs::FireType},
    {ExpanderLoop, "тип", Kind::Box, "FShlfType", true},
    {ExpanderLoop, "событие", Kind::Box, "ShlfEvent", true, "", "", Needs::EventType},
    {ExpanderLoop, "сброс питания", Kind::Check, "CheckBoxFire", true, "", "", Needs::FireType},
}};

QRegularExpressionMatch Whole(const char *pattern, const QString &text)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromUtf8(pattern))).match(text);
}

/// The rows of the table that cover a setting.
QList<const ControlRow *> RowsOf(const kv717::Setting &setting)
{
    QList<const ControlRow *> rows;
    for (const ControlRow &row : Table) {
        if (Whole(row.place, setting.place).hasMatch() && Whole(row.name, setting.name).hasMatch())
            rows << &row;
    }
    return rows;
}

/// Why an edit could not be made or compared; empty while all is well.
using Problem = QString;

/// Edits one setting through the window's controls, collecting what it sets as the
/// settings writer's inputs.
class Editor {
public:
    Editor(TForm1 &window, const kv717::Setting &setting, const ControlRow &row)
        : m_window(window), m_setting(setting), m_row(row)
    {
    }

    Problem Edit()
    {
        QWidget *control = nullptr;
        if (m_row.loopRow) {
            const QRegularExpressionMatch place = Whole(m_row.place, m_setting.place);
            const int view = place.lastCapturedIndex() == 2 ? place.captured(1).toInt() : 0;
            if (const Problem problem = ShowView(view); !problem.isEmpty())
                return problem;
            control = LoopRowControl(m_row.control, place.captured(place.lastCapturedIndex()).toInt());
        } else {
            const QRegularExpressionMatch name = Whole(m_row.name, m_setting.name);
            QString objectName = QString::fromLatin1(m_row.control);
            if (name.lastCapturedIndex() == 1)
                objectName = objectName.arg(name.captured(1));
            control = m_window.findChild<QWidget *>(objectName);
        }
        if (!control)
            return QStringLiteral("no control %1 found").arg(QString::fromLatin1(m_row.control));
        if (!Shown(control))
            return control->objectName() + QStringLiteral(" is hidden");
        if (!control->isEnabled()) {
            if (const Problem problem = Enable(control); !problem.isEmpty())
                return problem;
        }
        switch (m_row.kind) {
        case Kind::Box:
            return ChooseOther(qobject_cast<QComboBox *>(control));
        case Kind::Check:
            return Toggle(qobject_cast<QCheckBox *>(control));
        case Kind::Pair:
            return SelectOther(qobject_cast<QRadioButton *>(control),
                               m_window.findChild<QRadioButton *>(QString::fromLatin1(m_row.other)));
        }
        return QStringLiteral("no way to edit");
    }

    const QList<kv717::SettingInput> &Inputs() const { return m_inputs; }

private:
    bool Shown(const QWidget *control) const
    {
        const auto *pages = Find<QTabWidget>(&m_window, "PageMain");
        for (int page = 0; page < pages->count(); ++page) {
            if (pages->widget(page)->isAncestorOf(control))
                return pages->isTabVisible(page) && control->isVisibleTo(pages->widget(page));
        }
        return false;
    }

    /// The loop rows show the device's loops or those of zone expander view, switched
    /// on first where it is off.
    Problem ShowView(int view)
    {
        if (view == 0)
            return {};
        auto *onOff = Find<QCheckBox>(&m_window, "ZoneExpBox", view);
        if (!onOff->isChecked()) {
            if (!Click(onOff))
                return QStringLiteral("expander %1 cannot be switched on").arg(view);
            m_inputs << kv717::SettingInput{QStringLiteral("Зонные расширители"),
                                            QString::fromUtf8(kv717::settingwords::Expander).arg(view),
                                            QString::fromUtf8(kv717::settingwords::On), {}, {}};
        }
        auto *button = Find<QRadioButton>(&m_window, "SwExpZone", view);
        if (!button->isChecked() && !Click(button))
            return QStringLiteral("view %1 cannot be chosen").arg(view);
        return {};
    }

    /// The control of a prefix in the row captioned "ШСn:", as the user finds it.
    QWidget *LoopRowControl(const char *prefix, int loop) const
    {
        const auto *page = Find<QWidget>(&m_window, "PageShlf");
        const QString caption = QStringLiteral("ШС%1:").arg(loop);
        for (const QLabel *label : page->findChildren<QLabel *>()) {
            if (label->text() != caption || !label->isVisibleTo(page))
                continue;
            for (QWidget *control : page->findChildren<QWidget *>()) {
                if (control->objectName().startsWith(QString::fromLatin1(prefix)) && control->isVisibleTo(page)
                    && std::abs(control->geometry().center().y() - label->geometry().center().y()) <= 4)
                    return control;
            }
        }
        return nullptr;
    }

    /// Makes a type choice in a row's type box, as the settings writer's input too.
    Problem ChooseType(const QWidget *inRow, const QString &place, const QString &type)
    {
        if (!inRow)
            return QStringLiteral("no row for ") + place;
        const QString number = inRow->objectName().right(1);
        auto *box = m_window.findChild<QComboBox *>(QStringLiteral("FShlfType") + number);
        if (!box || !Choose(box, type))
            return QStringLiteral("no type %1 to choose in row %2").arg(type, number);
        m_inputs << kv717::SettingInput{place, QString::fromUtf8(kv717::settingwords::LoopType), type, {}, {}};
        return {};
    }

    Problem Enable(QWidget *control)
    {
        Problem problem;
        switch (m_row.needs) {
        case Needs::Nothing:
            break;
        case Needs::EventType:
            problem = ChooseType(control, m_setting.place, QStringLiteral("Тревожный"));
            break;
        case Needs::FireType:
            problem = ChooseType(control, m_setting.place, QStringLiteral("Пожарный"));
            break;
        case Needs::DoorOnLoop1:
            problem = ChooseType(LoopRowControl("FShlfType", 1), kv717::OwnLoopPlace(1), QStringLiteral("Дверной"));
            break;
        }
        if (problem.isEmpty() && !control->isEnabled())
            problem = control->objectName() + QStringLiteral(" stays disabled");
        return problem;
    }

    void Take(const QString &value) { m_inputs << kv717::SettingInput{m_setting.place, m_setting.name, value, {}, {}}; }

    /// The last item that differs from the one shown and that no other item spells alike.
    Problem ChooseOther(QComboBox *box)
    {
        if (!box)
            return QStringLiteral("the control is no drop-down");
        for (int i = box->count() - 1; i >= 0; --i) {
            const QString text = box->itemText(i);
            int same = 0;
            for (int j = 0; j < box->count(); ++j)
                same += box->itemText(j) == text ? 1 : 0;
            if (text == box->currentText() || same != 1)
                continue;
            if (!Choose(box, text))
                return QStringLiteral("%1 refuses %2").arg(box->objectName(), text);
            Take(text + QString::fromUtf8(m_row.unit));
            return {};
        }
        return box->objectName() + QStringLiteral(" offers no other item");
    }

    Problem Toggle(QCheckBox *box)
    {
        if (!box || !Click(box))
            return QStringLiteral("the check box cannot be clicked");
        Take(QString::fromUtf8(box->isChecked() ? kv717::settingwords::On : kv717::settingwords::Off));
        return {};
    }

    Problem SelectOther(QRadioButton *first, QRadioButton *second)
    {
        if (!first || !second)
            return QStringLiteral("the pair %1, %2 is not there").arg(QString::fromLatin1(m_row.control), QString::fromLatin1(m_row.other));
        QRadioButton *other = second->isChecked() ? first : second;
        if (!Click(other) || !other->isChecked())
            return other->objectName() + QStringLiteral(" cannot be selected");
        Take(other->text());
        return {};
    }

    TForm1 &m_window;
    const kv717::Setting &m_setting;
    const ControlRow &m_row;
    QList<kv717::SettingInput> m_inputs;
};

QString Lines(const QStringList &lines) { return QStringLiteral("\n  ") + lines.join(QStringLiteral("\n  ")); }

} // namespace

class WindowControlsTest : public QObject {
    Q_OBJECT
private slots:
    void controlWritesWhatApplyWrites_data();
    void controlWritesWhatApplyWrites();
};

void WindowControlsTest::controlWritesWhatApplyWrites_data()
{
    QTest::addColumn<QString>("id");
    for (const kv717::DeviceModel &model : kv717::DeviceCatalogue())
        QTest::newRow(model.id) << model.Id();
}

void WindowControlsTest::controlWritesWhatApplyWrites()
{
    QFETCH(QString, id);
    auto window = StartWindow({{QStringLiteral("devicetype"), id}});
    const kv717::DeviceModel &model = *kv717::FindModel(id);
    QCOMPARE(window->State().CurrentDevice, id);
    const QByteArray factory(reinterpret_cast<const char *>(model.defaultImage.data()), model.imageSize);
    const QList<kv717::Setting> settings = kv717::WindowSettings(model, model.defaultImage.data());
    QVERIFY(!settings.isEmpty());

    QStringList problems;
    for (const kv717::Setting &setting : settings) {
        const QString line = kv717::SettingLine(setting);
        const QList<const ControlRow *> rows = RowsOf(setting);
        if (rows.size() != 1) {
            problems << QStringLiteral("%1 table rows for %2").arg(rows.size()).arg(line);
            continue;
        }
        // Each setting from the factory settings, as a model choice gives them.
        window->DeviceTypeListChange();
        QCOMPARE(ImageBytes(*window), factory);

        Editor editor(*window, setting, *rows.first());
        if (const Problem problem = editor.Edit(); !problem.isEmpty()) {
            problems << line + QStringLiteral(": ") + problem;
            continue;
        }
        QByteArray expected = factory;
        const std::optional<kv717::SettingRefusal> refusal =
            kv717::WriteSettings(model, reinterpret_cast<quint8 *>(expected.data()), editor.Inputs());
        if (refusal) {
            problems << line + QStringLiteral(": the writer refuses ") + editor.Inputs()[refusal->index].value
                            + QStringLiteral(": ") + refusal->problem;
            continue;
        }
        const QString wrote = editor.Inputs().last().value;
        if (expected == factory) {
            problems << line + QStringLiteral(": ") + wrote + QStringLiteral(" is the factory value");
            continue;
        }
        const QByteArray shown = ImageBytes(*window);
        if (shown != expected) {
            const kv717::ImageComparison comparison = kv717::CompareImages(
                model, reinterpret_cast<const quint8 *>(expected.constData()), model,
                reinterpret_cast<const quint8 *>(shown.constData()));
            problems << line + QStringLiteral(" set to ") + wrote + QStringLiteral(": the writer's image → the window's:")
                            + Lines(kv717::ComparisonLines(comparison));
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(Lines(problems)));
}

QTEST_MAIN(WindowControlsTest)
#include "tst_window_controls.moc"
