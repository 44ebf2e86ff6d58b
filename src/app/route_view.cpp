/*
 * Paints a route as coloured legs on a latitude/longitude grid, with start and end markers and a
 * legend strip along the bottom. paintEvent first lays out the legend to learn its height and
 * gives the rest of the widget to the drawing area. It then builds one RouteProjection over the
 * points and that area, and the grid, legs and markers all map degrees to pixels through it.
 * PlaceLegend runs twice per paint, once for the height and once in PaintLegend for the positions,
 * and both runs use the same font and width. One speed band table drives both the leg colours and
 * the legend labels.
 */
#include "app/route_view.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "platform/number_format.h"
#include "protocol/coordinates.h"

namespace serwer {

namespace {

constexpr QRgb kBackground = qRgb(0xff, 0xff, 0xff);
constexpr QRgb kGridLine = qRgb(0xdc, 0xdc, 0xdc);
constexpr QRgb kGridLabel = qRgb(0x70, 0x70, 0x70);
constexpr QRgb kText = qRgb(0x20, 0x20, 0x20);
constexpr double kMargin = 28;
constexpr double kRouteWidth = 3;
constexpr double kStartRadius = 7;
constexpr double kEndSide = 11;
// The least room between grid lines, so that their labels do not run into each other.
constexpr double kLatitudeLineSpacing = 70;
// Pixels per longitude line: a 550-pixel wide area asks GridStep for int(550 / 110) = 5 lines, and
// never fewer than 2.
constexpr double kLongitudeLineSpacing = 110;

// The speed scale of the legs, slowest first; one table for the drawing and the legend. The
// colours keep clear of the markers' green and red.
struct SpeedBand {
    double below;  // km/h; the band holds the speeds under this limit
    QRgb colour;
};

constexpr double kNoLimit = std::numeric_limits<double>::infinity();
// The bands rise in order of `below`, and the last band's infinite limit catches every finite
// speed.
constexpr std::array<SpeedBand, 5> kSpeedBands = {{
    {30, qRgb(0x2b, 0x83, 0xba)},
    {60, qRgb(0x00, 0xa6, 0xa6)},
    {90, qRgb(0xe6, 0xb8, 0x00)},
    {120, qRgb(0xf0, 0x7c, 0x00)},
    {kNoLimit, qRgb(0x8e, 0x2c, 0x9e)},
}};

// Returns the colour of the first band whose limit exceeds the speed. For example, 45 km/h is not
// under 30 but is under 60, so it takes the second colour. A NaN speed fails every comparison and
// falls through to the last band's colour.
QColor SpeedColour(double speedKmh) {
    for (const SpeedBand& band : kSpeedBands) {
        if (speedKmh < band.below) {
            return QColor::fromRgb(band.colour);
        }
    }
    return QColor::fromRgb(kSpeedBands.back().colour);
}

// The lower bound is the previous band's limit, or 0 for the first band, so band 1 reads "30–60"
// and the last reads "≥ 120".
QString SpeedBandLabel(std::size_t index) {
    const double from = index == 0 ? 0 : kSpeedBands[index - 1].below;
    const double below = kSpeedBands[index].below;
    return below == kNoLimit ? QStringLiteral("≥ %1").arg(from)
                             : QStringLiteral("%1–%2").arg(from).arg(below);
}

// "52,25° N": the separator of the process, the hemisphere by letter.
QString DegreeLabel(double value, int decimals, char positive, char negative) {
    // A value that would round to zero at this precision becomes exactly 0 and so gets no
    // hemisphere letter. With 2 decimals, any magnitude under 0.005 shows as plain zero degrees.
    const double rounded = std::abs(value) < std::pow(10.0, -decimals) / 2 ? 0 : value;
    QString text =
        QString::fromStdString(FormatFixed(std::abs(rounded), decimals, DecimalSeparator())) +
        QChar(0x00B0);
    if (rounded != 0) {
        text += QLatin1Char(' ');
        text += QLatin1Char(rounded > 0 ? positive : negative);
    }
    return text;
}

void PaintStartMarker(QPainter& painter, QPointF centre) {
    painter.setPen(QPen(QColor::fromRgb(kText), 1));
    painter.setBrush(QColor::fromRgb(kRouteStartColour));
    painter.drawEllipse(centre, kStartRadius, kStartRadius);
}

void PaintEndMarker(QPainter& painter, QPointF centre) {
    painter.setPen(QPen(QColor::fromRgb(kText), 1));
    painter.setBrush(QColor::fromRgb(kRouteEndColour));
    painter.drawRect(
        QRectF(centre.x() - kEndSide / 2, centre.y() - kEndSide / 2, kEndSide, kEndSide));
}

// Maps a route point through the shared projection into widget coordinates.
QPointF ToPoint(const RouteProjection& projection, const RoutePoint& point) {
    const PlanePoint p = projection.ToPlane(point.latitude, point.longitude);
    return {p.x, p.y};
}

enum class LegendSymbol { Start, End, Speed };

struct LegendItem {
    LegendSymbol symbol;
    QRgb colour;  // a speed band's
    QString text;
    QPointF origin;  // the symbol's left end on the middle of its row
};

constexpr double kLegendPadding = 8;
constexpr double kLegendSymbolWidth = 22;
constexpr double kLegendTextGap = 5;
constexpr double kLegendItemGap = 16;

struct LegendLayout {
    std::vector<LegendItem> items;
    double height = 0;
};

// The markers, then the speed bands; left to right, onto further rows in a narrow view.
LegendLayout PlaceLegend(const QFontMetricsF& metrics, double width) {
    LegendLayout layout;
    // The two marker items carry colour 0. Only Speed items read their colour.
    layout.items = {{LegendSymbol::Start, 0, QStringLiteral("Początek"), {}},
                    {LegendSymbol::End, 0, QStringLiteral("Koniec"), {}}};
    for (std::size_t i = 0; i < kSpeedBands.size(); ++i) {
        layout.items.push_back({LegendSymbol::Speed,
                                kSpeedBands[i].colour,
                                SpeedBandLabel(i) + QStringLiteral(" km/h"),
                                {}});
    }
    // A row is tall enough for the text or the start circle's diameter, whichever is more, plus 6
    // pixels.
    const double rowHeight = std::max(metrics.height(), 2 * kStartRadius) + 6;
    double x = kLegendPadding;
    int row = 0;
    for (LegendItem& item : layout.items) {
        const double itemWidth =
            kLegendSymbolWidth + kLegendTextGap + metrics.horizontalAdvance(item.text);
        // An item wraps to the next row when it would cross the right padding. The first item of a
        // row never wraps, so an item wider than the view stays on its own row rather than leaving
        // an empty row before it.
        if (x > kLegendPadding && x + itemWidth > width - kLegendPadding) {
            x = kLegendPadding;
            ++row;
        }
        // Origins are relative to the legend's top-left corner, with y at the middle of the row.
        // For example, row 1 with a 20-pixel row height sits at 4 + 30 = 34.
        item.origin = QPointF(x, kLegendPadding / 2 + rowHeight * (row + 0.5));
        x += itemWidth + kLegendItemGap;
    }
    // The height is the rows plus half the padding above and half below: two rows of 20 give 48.
    layout.height = rowHeight * (row + 1) + kLegendPadding;
    return layout;
}

void PaintLegendSymbol(QPainter& painter, const LegendItem& item) {
    // Markers are centred in the symbol slot. The speed line spans the slot less 2 pixels at each
    // end.
    const QPointF middle = item.origin + QPointF(kLegendSymbolWidth / 2, 0);
    switch (item.symbol) {
        case LegendSymbol::Start:
            PaintStartMarker(painter, middle);
            break;
        case LegendSymbol::End:
            PaintEndMarker(painter, middle);
            break;
        case LegendSymbol::Speed:
            painter.setPen(
                QPen(QColor::fromRgb(item.colour), kRouteWidth + 1, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(item.origin + QPointF(2, 0),
                             item.origin + QPointF(kLegendSymbolWidth - 2, 0));
            break;
    }
}

}  // namespace

RouteView::RouteView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(320, 240);
    // paintEvent fills the whole rectangle itself, so Qt does not need to clear the background
    // first.
    setAutoFillBackground(false);
}

// This replaces the route and schedules a repaint. No projection is kept between paints.
void RouteView::SetRoute(std::vector<RoutePoint> points) {
    points_ = std::move(points);
    update();
}

QSize RouteView::sizeHint() const {
    return {560, 480};
}

void RouteView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(kBackground));
    // The legend is laid out here only for its height. The drawing area gets what is left, never a
    // negative height, so a view shorter than the legend has an empty area.
    const double legendHeight = PlaceLegend(QFontMetricsF(font()), width()).height;
    const QRectF area(0, 0, width(), std::max(0.0, height() - legendHeight));
    painter.setPen(QColor::fromRgb(kGridLine));
    painter.setBrush(Qt::NoBrush);
    // The frame's right edge is pulled in by one pixel so that it lies inside the widget.
    painter.drawRect(area.adjusted(0, 0, -1, 0));
    // The legend is painted before the empty check, so it shows even when there are no points.
    PaintLegend(painter, QPointF(0, area.bottom()));

    if (points_.empty()) {
        painter.setPen(QColor::fromRgb(kGridLabel));
        painter.drawText(area, Qt::AlignCenter, QString::fromUtf8(kNoRouteText));
        return;
    }
    // The projection is built on each paint from the current points and area, so a resize or a new
    // route needs no other step.
    const RouteProjection projection(
        points_, {area.left(), area.top(), area.width(), area.height()}, kMargin);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintGrid(painter, projection, area);
    PaintRoute(painter, projection);
    PaintMarkers(painter, projection);
}

void RouteView::PaintGrid(QPainter& painter, const RouteProjection& projection,
                          const QRectF& area) const {
    // Grid lines cover the bounds the projection reports as visible.
    const GeoBounds visible = projection.Visible();
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    painter.setFont(small);
    const QFontMetricsF metrics(small);

    // This asks for about one latitude line per 70 pixels of height, and never fewer than 2: a
    // 400-pixel area asks for int(400 / 70) = 5.
    const double latitudeStep = GridStep(visible.north - visible.south,
                                         std::max(2, int(area.height() / kLatitudeLineSpacing)));
    for (const double latitude : GridLines(visible.south, visible.north, latitudeStep)) {
        // Only y is taken from the projection; the line is drawn straight across the whole area.
        const double y = projection.ToPlane(latitude, visible.west).y;
        painter.setPen(QPen(QColor::fromRgb(kGridLine), 1));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(QColor::fromRgb(kGridLabel));
        painter.drawText(QPointF(area.left() + 4, y - 3),
                         DegreeLabel(latitude, GridDecimals(latitudeStep), 'N', 'S'));
    }
    const double longitudeStep = GridStep(visible.east - visible.west,
                                          std::max(2, int(area.width() / kLongitudeLineSpacing)));
    for (const double longitude : GridLines(visible.west, visible.east, longitudeStep)) {
        const double x = projection.ToPlane(visible.south, longitude).x;
        painter.setPen(QPen(QColor::fromRgb(kGridLine), 1));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        painter.setPen(QColor::fromRgb(kGridLabel));
        // Longitude labels sit just above the bottom edge, right of their line. Latitude labels
        // sit at the left, just above their line.
        painter.drawText(QPointF(x + 3, area.bottom() - metrics.descent() - 3),
                         DegreeLabel(longitude, GridDecimals(longitudeStep), 'E', 'W'));
    }
    // Restores the widget font, replaced above by the smaller label font.
    painter.setFont(font());
}

void RouteView::PaintRoute(QPainter& painter, const RouteProjection& projection) const {
    // Each leg from point i-1 to point i takes the colour of its starting point's speed. A route
    // of one point draws no leg.
    for (std::size_t i = 1; i < points_.size(); ++i) {
        painter.setPen(QPen(SpeedColour(points_[i - 1].speedKmh), kRouteWidth, Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(ToPoint(projection, points_[i - 1]), ToPoint(projection, points_[i]));
    }
}

void RouteView::PaintMarkers(QPainter& painter, const RouteProjection& projection) const {
    // The end over the start, so that a vehicle that came back shows both.
    PaintStartMarker(painter, ToPoint(projection, points_.front()));
    PaintEndMarker(painter, ToPoint(projection, points_.back()));
}

void RouteView::PaintLegend(QPainter& painter, QPointF topLeft) const {
    const QFontMetricsF metrics(font());
    // Lowers the baseline so the text's middle sits on the row's middle line, where the symbols
    // are centred.
    const double textOffset = (metrics.ascent() - metrics.descent()) / 2;
    painter.setRenderHint(QPainter::Antialiasing);
    // Laid out again with the same font and width as in paintEvent, so the items fit the height
    // reserved there.
    for (const LegendItem& item : PlaceLegend(metrics, width()).items) {
        // Moves the item from legend-relative coordinates to widget coordinates.
        const LegendItem placed{item.symbol, item.colour, item.text, item.origin + topLeft};
        PaintLegendSymbol(painter, placed);
        painter.setPen(QColor::fromRgb(kText));
        painter.drawText(placed.origin + QPointF(kLegendSymbolWidth + kLegendTextGap, textOffset),
                         placed.text);
    }
}

}  // namespace serwer
