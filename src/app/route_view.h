#pragma once
// RouteView: a vehicle's route drawn to scale on a plain background, without map tiles, so it
// works offline and shows nothing but what the history holds. A grid of latitude and longitude
// lines at round degree steps gives the scale; each leg has the colour of the speed it began
// with; the start and the end have markers of their own; a legend explains both.
#include <QRgb>
#include <QWidget>
#include <vector>

#include "history/route_summary.h"

class QPainter;

namespace serwer {

inline constexpr QRgb kRouteStartColour = qRgb(0x00, 0xa0, 0x00);
inline constexpr QRgb kRouteEndColour = qRgb(0xd0, 0x00, 0x00);
inline constexpr char kNoRouteText[] = "Brak pozycji z GPS w wybranym okresie";

class RouteView : public QWidget {
    Q_OBJECT

public:
    explicit RouteView(QWidget* parent = nullptr);

    // The route points in time order; positions without a fix are not among them.
    void SetRoute(std::vector<RoutePoint> points);
    const std::vector<RoutePoint>& Route() const { return points_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintGrid(QPainter& painter, const RouteProjection& projection, const QRectF& area) const;
    void PaintRoute(QPainter& painter, const RouteProjection& projection) const;
    void PaintMarkers(QPainter& painter, const RouteProjection& projection) const;
    // Below the drawing, from `topLeft` across the view's width.
    void PaintLegend(QPainter& painter, QPointF topLeft) const;

    std::vector<RoutePoint> points_;
};

}  // namespace serwer
