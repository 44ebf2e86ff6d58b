/*
 * Paints the summary report in millimetres onto any paged device. The report becomes a flat list
 * of bands: a title for the first list, a heading for each later list, one band per line and a
 * count per list. Each band kind has a fixed height, and PlaceBands gives each band a page and a
 * top. The pages are then walked in order, painting only the pages in the requested range, each
 * with its page footer. WriteSummaryReportPdf wraps this in a QSaveFile so the target file is
 * replaced only after a successful run.
 */
#include "app/report/summary_report_painter.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStringList>
#include <array>
#include <numeric>
#include <vector>

#include "platform/errors.h"
#include "schedule/report_pagination.h"

namespace serwer {

namespace {

// Band geometry in millimetres. Fixed sizes keep the page breaks the same on every device.
constexpr double kMillimetresPerInch = 25.4;
// Row and gap heights in millimetres; BandHeight sums them into band heights.
constexpr double kTitleRow = 10;
constexpr double kTitleGap = 2;
constexpr double kColumnTitleRow = 6.5;
constexpr double kLineRow = 5.5;
constexpr double kHeadingGap = 6;
constexpr double kHeadingRow = 8;
constexpr double kHeadingToTitles = 1;
constexpr double kCountRow = 7;
constexpr double kPageFooterRow = 7;
constexpr double kCellPadding = 1.2;
constexpr double kFrameWidth = 0.2;

// Column widths on the 277 mm wide A4 landscape body; other layouts scale them.
constexpr std::array<double, kReportColumnCount> kColumnWidths = {30, 22, 36, 36, 36, 32, 38, 47};

constexpr double kTitlePoints = 16;
constexpr double kHeadingPoints = 12;
constexpr double kTextPoints = 9;
constexpr double kDatePoints = 10;
constexpr double kPageNumberPoints = 8;

const QColor kColumnTitleFill(0xe4, 0xe4, 0xe4);

QString ToQString(std::string_view text) {
    // The explicit length lets views that are not NUL-terminated convert correctly.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Arial, or its metric twin where Arial is not installed.
QFont ReportFont(double points, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

Qt::Alignment ToQtAlignment(ReportAlignment alignment) {
    switch (alignment) {
        case ReportAlignment::Center:
            return Qt::AlignHCenter;
        case ReportAlignment::Right:
            return Qt::AlignRight;
        case ReportAlignment::Left:
            break;
    }
    return Qt::AlignLeft;
}

enum class BandKind { Title, Heading, Line, Count };

// `list` points into the report, so the report must outlive the bands; `line` indexes list->lines
// and matters only for Line bands.
struct Band {
    BandKind kind;
    const ReportList* list;
    std::size_t line = 0;
};

// Title is 10 + 2 + 6.5 = 18.5 mm, Heading is 6 + 8 + 1 + 6.5 = 21.5 mm, Line is 5.5 mm and Count
// is 7 mm.
double BandHeight(BandKind kind) {
    switch (kind) {
        case BandKind::Title:
            return kTitleRow + kTitleGap + kColumnTitleRow;
        case BandKind::Heading:
            return kHeadingGap + kHeadingRow + kHeadingToTitles + kColumnTitleRow;
        case BandKind::Line:
            return kLineRow;
        case BandKind::Count:
            break;
    }
    return kCountRow;
}

// ReportTitle1, MasterData1, Footer2, then for each filtered list its header, lines and footer.
std::vector<Band> MakeBands(const SummaryReport& report) {
    std::vector<Band> bands;
    for (const ReportList& list : report.lists) {
        // The first list opens with the report title band and every later list with its heading
        // band; a report with no lists gives no bands.
        bands.push_back({&list == &report.lists[0] ? BandKind::Title : BandKind::Heading, &list});
        for (std::size_t i = 0; i < list.lines.size(); ++i) {
            bands.push_back({BandKind::Line, &list, i});
        }
        bands.push_back({BandKind::Count, &list});
    }
    return bands;
}

class ReportPainter {
public:
    // Dots per millimetre come from the device's logical DPI, for example 600 / 25.4 ≈ 23.6 on the
    // 600 dpi PDF writer. The width and height are the device's paintable area converted to
    // millimetres.
    ReportPainter(QPainter& painter, const SummaryReport& report)
        : painter_(painter),
          report_(report),
          dotsPerMmX_(painter.device()->logicalDpiX() / kMillimetresPerInch),
          dotsPerMmY_(painter.device()->logicalDpiY() / kMillimetresPerInch),
          width_(painter.device()->width() / dotsPerMmX_),
          height_(painter.device()->height() / dotsPerMmY_) {
        const double total = std::accumulate(kColumnWidths.begin(), kColumnWidths.end(), 0.0);
        for (std::size_t i = 0; i < kColumnWidths.size(); ++i) {
            // The fixed widths add up to 277 mm and are scaled to fill the real width. On a 277 mm
            // body each keeps its size; on a 190 mm body the 30 mm column becomes 30 × 190 / 277 ≈
            // 20.6 mm.
            columnWidths_[i] = kColumnWidths[i] * width_ / total;
        }
    }

    // Bands may use everything above the footer row; with the default layout that is 190 − 7 = 183
    // mm.
    double BodyHeight() const { return height_ - kPageFooterRow; }

    void PaintBand(const Band& band, double top) {
        switch (band.kind) {
            case BandKind::Title:
                PaintTitle(top);
                break;
            case BandKind::Heading:
                PaintHeading(*band.list, top);
                break;
            case BandKind::Line:
                PaintLine(band.list->lines[band.line], top);
                break;
            case BandKind::Count:
                PaintCount(*band.list, top);
                break;
        }
    }

    // PageFooter1: "Strona N" at the bottom right of every page, under a thin rule.
    void PaintPageFooter(int pageNumber) {
        // The footer occupies the last 7 mm that BodyHeight leaves out. The rule lies 1 mm below
        // its top and the text fills the remaining 6 mm.
        const double top = height_ - kPageFooterRow;
        painter_.setPen(QPen(Qt::black, X(kFrameWidth)));
        painter_.drawLine(QPointF(0, Y(top + 1)), QPointF(X(width_), Y(top + 1)));
        PaintText(QRectF(0, top + 1, width_, kPageFooterRow - 1),
                  ToQString(kPageNumberPrefix) + QString::number(pageNumber), Qt::AlignRight,
                  ReportFont(kPageNumberPoints, false));
    }

    // The column titles, also repeated at the top of a page a list runs onto.
    void PaintColumnTitles(double top) {
        // Bold text on a grey fill, framed like the data cells.
        PaintCells(top, kColumnTitleRow, ReportFont(kTextPoints, true), &kColumnTitleFill,
                   [](std::size_t i) { return ToQString(kReportColumns[i].title); });
    }

private:
    // Millimetres to device dots; every coordinate in this class is kept in millimetres until it
    // is drawn.
    double X(double mm) const { return mm * dotsPerMmX_; }
    double Y(double mm) const { return mm * dotsPerMmY_; }
    QRectF ToDevice(const QRectF& mm) const {
        return QRectF(X(mm.x()), Y(mm.y()), X(mm.width()), Y(mm.height()));
    }

    // Single-line text, vertically centred in `box` (millimetres), cut with an ellipsis where it
    // would overflow the box.
    void PaintText(const QRectF& box, const QString& text, Qt::Alignment alignment,
                   const QFont& font) {
        painter_.setFont(font);
        painter_.setPen(Qt::black);
        const QRectF rect = ToDevice(box);
        // The metrics use the device, so eliding matches its resolution rather than the screen's.
        const QFontMetricsF metrics(painter_.font(), painter_.device());
        painter_.drawText(rect, int(alignment | Qt::AlignVCenter | Qt::TextSingleLine),
                          metrics.elidedText(text, Qt::ElideRight, rect.width()));
    }

    // A row of the eight framed cells.
    template <typename CellText>
    void PaintCells(double top, double height, const QFont& font, const QColor* fill,
                    CellText cellText) {
        double left = 0;
        for (std::size_t i = 0; i < kReportColumnCount; ++i) {
            const QRectF cell(left, top, columnWidths_[i], height);
            // The fill is painted first, so the frame and the text land on top of it.
            if (fill) {
                painter_.fillRect(ToDevice(cell), *fill);
            }
            painter_.setPen(QPen(Qt::black, X(kFrameWidth)));
            painter_.setBrush(Qt::NoBrush);
            painter_.drawRect(ToDevice(cell));
            // Padding is only horizontal; PaintText centres the text vertically.
            PaintText(cell.adjusted(kCellPadding, 0, -kCellPadding, 0), cellText(i),
                      ToQtAlignment(kReportColumns[i].alignment), font);
            left += columnWidths_[i];
        }
    }

    // ReportTitle1: the title on the left, today's date on the right, then the column titles.
    void PaintTitle(double top) {
        PaintText(QRectF(0, top, width_, kTitleRow), ToQString(report_.title), Qt::AlignLeft,
                  ReportFont(kTitlePoints, true));
        // The title and the date share one box aligned to opposite sides. Each is elided only to
        // the full width, so a long title can run under the date.
        PaintText(QRectF(0, top, width_, kTitleRow), ToQString(report_.date), Qt::AlignRight,
                  ReportFont(kDatePoints, false));
        PaintColumnTitles(top + kTitleRow + kTitleGap);
    }

    // Header1, Header2: the list's heading centred, then the column titles.
    void PaintHeading(const ReportList& list, double top) {
        PaintText(QRectF(0, top + kHeadingGap, width_, kHeadingRow), ToQString(list.heading),
                  Qt::AlignHCenter, ReportFont(kHeadingPoints, true));
        // The column titles start 6 + 8 + 1 = 15 mm below the band top, leaving the last 6.5 mm of
        // the 21.5 mm band.
        PaintColumnTitles(top + kHeadingGap + kHeadingRow + kHeadingToTitles);
    }

    void PaintLine(const ReportLine& line, double top) {
        PaintCells(top, kLineRow, ReportFont(kTextPoints, false), nullptr,
                   [&line](std::size_t i) { return ToQString(line[i]); });
    }

    // Footer1..3: "Razem samochodów : N", bold, on the right.
    void PaintCount(const ReportList& list, double top) {
        // The box is inset 1 mm and is 1.5 mm shorter than the 7 mm band, leaving 5.5 mm.
        PaintText(QRectF(0, top + 1, width_, kCountRow - 1.5), ToQString(list.CountText()),
                  Qt::AlignRight, ReportFont(kTextPoints, true));
    }

    // Both references must outlive the painter.
    QPainter& painter_;
    const SummaryReport& report_;
    double dotsPerMmX_;
    double dotsPerMmY_;
    double width_;   // of the page body, in millimetres
    double height_;  // of the page body with its footer, in millimetres
    std::array<double, kReportColumnCount> columnWidths_{};
};

// {2, 0} paints page 2 onwards, {0, 0} paints every page, and {3, 1} paints none.
bool InRange(int page, ReportPageRange range) {
    return (range.first <= 0 || page >= range.first) && (range.last <= 0 || page <= range.last);
}

}  // namespace

QPageLayout SummaryReportPageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

int PaintSummaryReport(QPagedPaintDevice& device, const SummaryReport& report,
                       ReportPageRange range) {
    QPainter painter;
    // A device that cannot be painted on gives 0, which WriteSummaryReportPdf and Print treat as
    // failure.
    if (!painter.begin(&device)) {
        return 0;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    ReportPainter pages(painter, report);

    const std::vector<Band> bands = MakeBands(report);
    std::vector<PagedBand> sizes;
    sizes.reserve(bands.size());
    for (const Band& band : bands) {
        // A title or heading stays on the page of the first line (or count) under it, and a count
        // on the page of the last line it counts.
        const bool lastLine =
            band.kind == BandKind::Line && band.line + 1 == band.list->lines.size();
        const bool keep =
            band.kind == BandKind::Title || band.kind == BandKind::Heading || lastLine;
        // Lines and counts are marked as sitting under column titles. PlaceBands also receives the
        // column-title height, and a placement with afterRepeatedTitles has the titles painted at
        // its page top before the band.
        const bool underTitles = band.kind == BandKind::Line || band.kind == BandKind::Count;
        sizes.push_back({BandHeight(band.kind), keep, underTitles});
    }
    const std::vector<BandPlacement> placements =
        PlaceBands(sizes, pages.BodyHeight(), kColumnTitleRow);
    const int pageCount = PageCount(placements);

    bool anyPainted = false;
    // `next` carries over from page to page, so each band is visited once. This relies on
    // placements being in band order with non-decreasing pages.
    std::size_t next = 0;
    for (int page = 0; page < pageCount; ++page) {
        const bool paint = InRange(page + 1, range);
        // The device is already on a page when painting starts, so newPage is added only between
        // painted pages; skipped pages add none.
        if (paint && anyPainted) {
            device.newPage();
        }
        for (; next < bands.size() && placements[next].page == page; ++next) {
            if (paint) {
                if (placements[next].afterRepeatedTitles) {
                    pages.PaintColumnTitles(0);
                }
                pages.PaintBand(bands[next], placements[next].top);
            }
        }
        if (paint) {
            pages.PaintPageFooter(page + 1);
            anyPainted = true;
        }
    }
    painter.end();
    // The full page count is returned even when the range painted fewer pages.
    return pageCount;
}

void WriteSummaryReportPdf(const SummaryReport& report, const QString& path,
                           const QPageLayout& layout) {
    const auto failure = [&path](const QString& reason) {
        return SerwerError(QStringLiteral("Nie można zapisać raportu do pliku \"%1\": %2")
                               .arg(path, reason)
                               .toStdString());
    };
    // QSaveFile writes to a temporary file and replaces `path` only on commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw failure(file.errorString());
    }
    {
        // The writer is destroyed at the end of this block, before commit, so nothing writes to
        // the file once it has been committed.
        QPdfWriter writer(&file);
        writer.setPageLayout(layout);
        // At 600 dpi, ReportPainter works with about 23.6 dots per millimetre.
        writer.setResolution(600);
        writer.setTitle(ToQString(report.title));
        writer.setCreator(QStringLiteral("serwer"));
        if (PaintSummaryReport(writer, report) == 0) {
            // Discarding the temporary file leaves any existing file at `path` untouched.
            file.cancelWriting();
            throw failure(QStringLiteral("błąd tworzenia PDF"));
        }
    }
    if (!file.commit()) {
        throw failure(file.errorString());
    }
}

}  // namespace serwer
