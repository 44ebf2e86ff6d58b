#pragma once
// Stacking report bands down the pages. A band is never split: one that does not fit in what is
// left of a page starts the next page. A band that must stay with the band after it (a title or a
// list heading with its column titles) moves on together with that band, so a page never ends on
// a heading. Chains hold: a band kept with the next, which is kept with the one after, moves on
// with both. A list that runs onto a new page gets its column titles again at the top of it.
#include <cstddef>
#include <span>
#include <vector>

namespace serwer {

struct PagedBand {
    double height = 0;  // in any unit, the same as the page body's
    bool keepWithNext = false;
    // Part of a list under column titles (a line or a count): opening a page, it needs the
    // titles repeated above it.
    bool underColumnTitles = false;
};

struct BandPlacement {
    int page = 0;  // 0-based
    double top = 0;
    // The band opens its page below repeated column titles, which go at the page's top.
    bool afterRepeatedTitles = false;
};

// One placement per band, in band order. `bodyHeight` is the page height left for bands;
// `titlesHeight` the height of repeated column titles. A band taller than a whole page gets a
// page of its own.
std::vector<BandPlacement> PlaceBands(std::span<const PagedBand> bands, double bodyHeight,
                                      double titlesHeight = 0);

// At least one page: an empty report still has its page footer.
int PageCount(std::span<const BandPlacement> placements);

}  // namespace serwer
