/*
 * Prints the alarm loops of a configuration frame as a text table with aligned columns and saves
 * it in Windows-1251. The model's loop set chooses between the eight-loop and the pair layout;
 * both gather lines from the same heading and loop-line helpers, and one join gives every line its
 * CR LF. Texts are built from the frame and model alone, and only the Write functions touch the
 * disk, through SaveWhole.
 */
#include "documents/ShlfList.h"

#include "documents/Cp1251.h"
#include "model/BitOps.h"
#include "model/DeviceCatalogue.h"
#include "model/EventCatalogue.h"
#include "model/ImageFields.h"
#include "platform/SaveWhole.h"

#include <QStringList>

namespace kv717 {
namespace {

const QString LineEnd = QStringLiteral("\r\n");
const QString Rule = QStringLiteral("      -------------------------------------");
const QString DeviceHeading = QStringLiteral("    -   -   -   -  Прибор -   -   -   -   -");
const QString ColumnHeader = QStringLiteral(" ШС Зона     Тип                    Код         Примечание");
const QString ResetMarker = QStringLiteral(" (сброс)");
const QString AfterPrefix = QStringLiteral("   ");
constexpr int TypeColumnWidth = 18;

/// Which type bytes get the reset marker.
enum class Marker {
    Never,        ///< panel loop 1: the whole byte is the type code
    AnyHighBit,   ///< other panel loops and the 2-loop expander: any of bits 4 to 7
    FireWithFlag  ///< zone expander loops: exactly a fire loop with the reset flag
};

// Layout offsets count from the start of the image, so its place within the frame is added here
// and callers pass image offsets only.
quint8 ImageByte(const FrameCopy &frame, int offset) { return frame.at(layout::ImageInFrame + offset); }

QString TypeText(LoopTypeByte typeByte, Marker marker)
{
    // Loop 1 has no reset marker, and a type without a name is printed as the decimal value of its
    // raw byte.
    if (marker == Marker::Never)
        return LoopTypeNameOf(typeByte.ListLoop1Type()).value_or(QString::number(typeByte.raw));
    // There is no fallback number here: the dereference requires LoopTypeNameOf to have a name for
    // every value TypeCode can return. Keep that true when changing the type names.
    QString text = *LoopTypeNameOf(typeByte.TypeCode());
    const bool reset = marker == Marker::AnyHighBit ? typeByte.ListPanelMarker() : typeByte.ListExpanderMarker();
    if (reset)
        text += ResetMarker;
    return text;
}

QString LoopLine(const QString &prefix, quint8 typeByte, quint8 eventByte, Marker marker)
{
    const QString type = TypeText(LoopTypeByte{typeByte}, marker);
    QString line = prefix + AfterPrefix + type;
    if (LoopTypeByte{typeByte}.ListShowsEvent()) {
        // The width includes any reset marker, since that is already part of the type text.
        // CharRun gives one blank more than asked: a type of 5 characters gets 14, so the event
        // starts 19 characters after the type does. A type longer than the column still gets one
        // blank.
        line += CharRun(QLatin1Char(' '), TypeColumnWidth - int(type.size()));
        line += EventTextOf(eventByte).value_or(QString::number(eventByte));
    }
    return line;
}

// The loop number serves as the zone number as well, so 3 gives " 03: 03". The zeros are fixed
// text, which suits single digits only.
QString PanelPrefix(int n) { return QStringLiteral(" 0%1: 0%1").arg(n); }

// The zone is padded to two digits, so loop 2 with zone 9 gives " 02: 09" and with zone 10 " 02:
// 10".
QString ExpanderPrefix(int n, int zone) { return QStringLiteral(" 0%1: %2").arg(n).arg(zone, 2, 10, QLatin1Char('0')); }

QString PanelLoopLine(const FrameCopy &frame, int shownAs, int layoutLoop)
{
    // The marker follows the loop's place in the layout, not the number printed, because the place
    // decides how its type byte is read. The two numbers differ when a model shows its loops under
    // other zone numbers.
    const Marker marker = layoutLoop == 1 ? Marker::Never : Marker::AnyHighBit;
    return LoopLine(PanelPrefix(shownAs), ImageByte(frame, layout::PanelLoopTypeOffset(layoutLoop)),
                    ImageByte(frame, layout::PanelLoopEventOffset(layoutLoop)), marker);
}

QStringList Heading(const DeviceModel &model)
{
    const QString title = QStringLiteral("      Конфигурация шлейфов ") + QString::fromUtf8(model.loopListTitle);
    // The rule and the column header each carry a line break of their own: an empty line follows.
    return {title, Rule + LineEnd, DeviceHeading, ColumnHeader + LineEnd};
}

QStringList ExpanderSection(const FrameCopy &frame, int e)
{
    QStringList lines{QStringLiteral("   -   -  -  Расширитель №%1 -   -   -   -").arg(e), ColumnHeader + LineEnd};
    for (int n = 1; n <= layout::LoopsPerExpander; ++n) {
        lines << LoopLine(ExpanderPrefix(n, layout::ZoneNumber(e, n)),
                          ImageByte(frame, layout::ExpanderLoopTypeOffset(e, n)),
                          ImageByte(frame, layout::ExpanderLoopEventOffset(e, n)), Marker::FireWithFlag);
    }
    // Two empty lines set the section off from whatever follows it.
    lines << QString() << QString();
    return lines;
}

QString Joined(const QStringList &lines)
{
    // The last line gets its line end too, and an empty string in the list becomes an empty line.
    QString text;
    for (const QString &line : lines)
        text += line + LineEnd;
    return text;
}

QString EightLoopListText(const FrameCopy &frame, const DeviceModel &model)
{
    QStringList lines = Heading(model);
    for (int n = 1; n <= layout::PanelLoops; ++n)
        lines << PanelLoopLine(frame, n, n);
    lines << QString();
    if (model.HasZoneExpanderArea()) {
        // The mask is read only for models that have the expander area. An expander whose bit is
        // clear is left out, and the others keep their own numbers, so the section numbers may
        // have gaps.
        const quint8 mask = ImageByte(frame, layout::ExpanderMask);
        for (int e = 1; e <= layout::Expanders; ++e) {
            if (BitIsSet(mask, layout::ExpanderBit(e)))
                lines << ExpanderSection(frame, e);
        }
    }
    return Joined(lines);
}

QString PairListText(const FrameCopy &frame, const DeviceModel &model)
{
    QStringList lines = Heading(model);
    const LoopArrangement own = model.Arrangement();
    // The bytes come from the model's own loop positions, while ZoneOf supplies the number
    // printed.
    for (int n = own.firstLoop; own.Holds(n); ++n)
        lines << PanelLoopLine(frame, own.ZoneOf(n), n);
    lines << QString();
    return Joined(lines);
}

} // namespace

// Gives one character more than count, and one for zero or a negative count, so columns never
// touch: 13 gives 14, and -2 gives 1.
QString CharRun(QChar ch, int count) { return QString(count > 0 ? count + 1 : 1, ch); }

// The rows of the zone expander model and of the head unit stand for the 8-loop models with and
// without zone expanders; all three share their title.
QString ShlfListText(const FrameCopy &frame, bool withZoneExpanders)
{
    return EightLoopListText(frame, ModelOf(withZoneExpanders ? ModelKey::ZC8 : ModelKey::ZH8));
}

QString ShlfListQ2Text(const FrameCopy &frame) { return PairListText(frame, ModelOf(ModelKey::Q2)); }

std::optional<QString> LoopListText(const FrameCopy &frame, const DeviceModel &model)
{
    // A model without loops yields no text at all, not a report with only a heading.
    switch (model.loops) {
    case LoopSet::Panel8:
        return EightLoopListText(frame, model);
    case LoopSet::Q2Pair:
        return PairListText(frame, model);
    case LoopSet::None:
        break;
    }
    return std::nullopt;
}

QByteArray ReportFileBytes(const QString &text) { return ToCp1251(text); }

std::optional<QString> WriteReportFile(const QString &fileName, const QString &text)
{
    // A value returned here is the reason for a failure, and nothing means success; in
    // LoopListText it is the other way round.
    if (const std::optional<FileFailure> failed = SaveWhole(fileName, ReportFileBytes(text)))
        return failed->Reason();
    return std::nullopt;
}

std::optional<QString> WriteShlfList(const FrameCopy &frame, bool withZoneExpanders, const QString &fileName)
{
    return WriteReportFile(fileName, ShlfListText(frame, withZoneExpanders));
}

std::optional<QString> WriteShlfListQ2(const FrameCopy &frame, const QString &fileName)
{
    return WriteReportFile(fileName, ShlfListQ2Text(frame));
}

std::optional<QString> WriteLoopList(const FrameCopy &frame, const DeviceModel &model, const QString &fileName)
{
    // The text is made before the file is touched, so for a model without loops nothing is written
    // and an existing file stays as it is.
    const std::optional<QString> text = LoopListText(frame, model);
    if (!text)
        return QStringLiteral("%1 has no alarm loops to list").arg(model.Id());
    return WriteReportFile(fileName, *text);
}

} // namespace kv717
