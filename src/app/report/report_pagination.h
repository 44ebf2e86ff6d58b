#pragma once
// Stacking report bands down the pages. A band is never split: one that does not fit in what is
// left of a page starts the next page. A band that must stay with the band after it (a title or a
// list heading with its column titles) moves on together with that band, so a page never ends on
// a heading. Chains hold: a band kept with the next, which is kept with the one after, moves on
// with both. Nothing is repeated on a new page except the page footer, which is not a band here.
#include <cstddef>
#include <span>
#include <vector>

namespace serwer {

struct PagedBand {
    double height = 0;  // in any unit, the same as the page body's
    bool keepWithNext = false;
};

struct BandPlacement {
    int page = 0;  // 0-based
    double top = 0;
};

// One placement per band, in band order. `bodyHeight` is the page height left for bands. A band
// taller than a whole page gets a page of its own.
std::vector<BandPlacement> PlaceBands(std::span<const PagedBand> bands, double bodyHeight);

// At least one page: an empty report still has its page footer.
int PageCount(std::span<const BandPlacement> placements);

}  // namespace serwer
