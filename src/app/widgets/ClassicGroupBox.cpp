#include "app/widgets/ClassicGroupBox.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QRadioButton>

namespace kv717app {
namespace {

constexpr int FrameTop = 6;       // the frame line, about the middle of the title's line
constexpr int TitleLeft = 6;
constexpr int TitlePadding = 4;   // blank on each side of the title
constexpr qreal CornerRadius = 2;
constexpr int TightIndicatorGap = 1;

class TightIndicatorStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_RadioButtonLabelSpacing)
            return TightIndicatorGap;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

ClassicGroupBox::ClassicGroupBox(const QString &title, QWidget *parent) : QGroupBox(title, parent) {}

int ClassicGroupBox::TitleWidth() const
{
    return 2 * TitleLeft + fontMetrics().horizontalAdvance(title()) + 2 * TitlePadding;
}

void ClassicGroupBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect titleArea(TitleLeft, 0, fontMetrics().horizontalAdvance(title()) + 2 * TitlePadding,
                          fontMetrics().height());

    painter.save();
    painter.setClipRegion(QRegion(rect()).subtracted(titleArea));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, FrameTop + 0.5, -0.5, -0.5), CornerRadius, CornerRadius);
    painter.restore();

    painter.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(titleArea, Qt::AlignCenter, title());
}

void TightenIndicator(QRadioButton *button)
{
    // One style for every tightened button, made when the first is and kept by the
    // application, which outlives the windows.
    static QPointer<TightIndicatorStyle> style;
    if (!style) {
        style = new TightIndicatorStyle;
        style->setParent(qApp);
    }
    button->setStyle(style);
}

} // namespace kv717app
