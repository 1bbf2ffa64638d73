#include "files/ShlfList.h"

#include "files/Cp1251.h"
#include "files/SaveWhole.h"
#include "model/BitOps.h"
#include "model/DeviceCatalogue.h"
#include "model/EventCatalogue.h"

#include <QStringList>

namespace kv717 {
namespace {

const QString LineEnd = QStringLiteral("\r\n");
const QString TitleEightLoop = QStringLiteral("      Конфигурация шлейфов KV-717ZC8 (ZH8,Q8)");
const QString TitleQ2 = QStringLiteral("      Конфигурация шлейфов KV-717Q2");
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

constexpr quint8 HighBits = 0xF0;
constexpr quint8 FireWithReset = layout::FireLoopType | layout::FireResetFlag;

// Offsets in layout count from the start of the image, so the bytes ahead of it in the frame are
// added here.
quint8 ImageByte(const FrameCopy &frame, int offset) { return frame.at(layout::ImageInFrame + offset); }

QString TypeText(quint8 typeByte, Marker marker)
{
    if (marker == Marker::Never)
        return LoopTypeNameOf(typeByte).value_or(QString::number(typeByte));
    QString text = *LoopTypeNameOf(typeByte & layout::LoopTypeBits);
    const bool reset = marker == Marker::AnyHighBit ? (typeByte & HighBits) != 0 : typeByte == FireWithReset;
    if (reset)
        text += ResetMarker;
    return text;
}

QString LoopLine(const QString &prefix, quint8 typeByte, quint8 eventByte, Marker marker)
{
    const QString type = TypeText(typeByte, marker);
    QString line = prefix + AfterPrefix + type;
    // A switched-off loop shows no event.
    if (typeByte != 0) {
        line += CharRun(QLatin1Char(' '), TypeColumnWidth - int(type.size()));
        line += EventTextOf(eventByte).value_or(QString::number(eventByte));
    }
    return line;
}

// One arg call fills both places: loop 3 gives " 03: 03". The fixed zero suits one-digit numbers.
QString PanelPrefix(int n) { return QStringLiteral(" 0%1: 0%1").arg(n); }

// The zone is padded to two digits: loop 2 with zone 9 gives " 02: 09", with zone 12 " 02: 12".
QString ExpanderPrefix(int n, int zone) { return QStringLiteral(" 0%1: %2").arg(n).arg(zone, 2, 10, QLatin1Char('0')); }

// shownAs is only printed; layoutLoop finds the bytes and decides the marker. They differ where a
// model's loops appear under other zone numbers.
QString PanelLoopLine(const FrameCopy &frame, int shownAs, int layoutLoop)
{
    const Marker marker = layoutLoop == 1 ? Marker::Never : Marker::AnyHighBit;
    return LoopLine(PanelPrefix(shownAs), ImageByte(frame, layout::PanelLoopTypeOffset(layoutLoop)),
                    ImageByte(frame, layout::PanelLoopEventOffset(layoutLoop)), marker);
}

QStringList Heading(const QString &title)
{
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
    // Joined turns the two empty strings into two empty lines after the section.
    lines << QString() << QString();
    return lines;
}

QString Joined(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + LineEnd;
    return text;
}

} // namespace

QString CharRun(QChar ch, int count) { return QString(count > 0 ? count + 1 : 1, ch); }

QString ShlfListText(const FrameCopy &frame, bool withZoneExpanders)
{
    QStringList lines = Heading(TitleEightLoop);
    for (int n = 1; n <= layout::PanelLoops; ++n)
        lines << PanelLoopLine(frame, n, n);
    lines << QString();
    if (withZoneExpanders) {
        const quint8 mask = ImageByte(frame, layout::ExpanderMask);
        for (int e = 1; e <= layout::Expanders; ++e) {
            if (BitIsSet(mask, layout::ExpanderBit(e)))
                lines << ExpanderSection(frame, e);
        }
    }
    return Joined(lines);
}

QString ShlfListQ2Text(const FrameCopy &frame)
{
    QStringList lines = Heading(TitleQ2);
    lines << PanelLoopLine(frame, 1, layout::Q2FirstPanelLoop)
          << PanelLoopLine(frame, 2, layout::Q2FirstPanelLoop + 1) << QString();
    return Joined(lines);
}

std::optional<QString> LoopListText(const FrameCopy &frame, const DeviceModel &model)
{
    switch (model.loops) {
    case LoopSet::Panel8:
        return ShlfListText(frame, model.HasZoneExpanderArea());
    case LoopSet::Q2Pair:
        return ShlfListQ2Text(frame);
    case LoopSet::None:
        break;
    }
    return std::nullopt;
}

QByteArray ReportFileBytes(const QString &text) { return ToCp1251(text); }

std::optional<QString> WriteReportFile(const QString &fileName, const QString &text)
{
    return SaveWhole(fileName, ReportFileBytes(text));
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
    const std::optional<QString> text = LoopListText(frame, model);
    // The refusal comes before any writing, so a report already at fileName stays as it was.
    if (!text)
        return QStringLiteral("%1 has no alarm loops to list").arg(model.Id());
    return WriteReportFile(fileName, *text);
}

} // namespace kv717
