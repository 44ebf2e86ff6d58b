#include "schedule/report_pagination.h"

namespace serwer {

std::vector<BandPlacement> PlaceBands(std::span<const PagedBand> bands, double bodyHeight,
                                      double titlesHeight) {
    std::vector<BandPlacement> placements;
    placements.reserve(bands.size());
    int page = 0;
    double top = 0;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        // The band and every band chained to it by keepWithNext go on one page.
        double needed = bands[i].height;
        for (std::size_t k = i; bands[k].keepWithNext && k + 1 < bands.size(); ++k) {
            needed += bands[k + 1].height;
        }
        // On an empty page the band goes in whatever its size: a new page would be no larger.
        const bool repeatTitles = bands[i].underColumnTitles;
        bool afterTitles = false;
        if (top > 0 && top + needed > bodyHeight) {
            ++page;
            top = repeatTitles ? titlesHeight : 0;
            afterTitles = repeatTitles;
        }
        placements.push_back({page, top, afterTitles});
        top += bands[i].height;
    }
    return placements;
}

int PageCount(std::span<const BandPlacement> placements) {
    return placements.empty() ? 1 : placements.back().page + 1;
}

}  // namespace serwer
