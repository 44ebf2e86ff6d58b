/*
 * Checks how report bands of given heights are laid out on pages 10 high without being split.
 * Headings are kept with the band after them, and lines of a list that run onto a new page start
 * below repeated 1-high column titles. Results are reduced to page, top and the after-titles flag
 * so whole layouts can be compared at once.
 */
#include "schedule/report_pagination.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace serwer {
namespace {

// A comparable copy of a placement's page, top and after-titles flag, so EXPECT_EQ can compare
// whole vectors.
struct Placed {
    int page;
    double top;
    bool afterTitles = false;
    bool operator==(const Placed&) const = default;
};

// Lets gtest print a Placed in a failure message instead of raw bytes.
void PrintTo(const Placed& p, std::ostream* out) {
    *out << "{page " << p.page << ", top " << p.top << (p.afterTitles ? ", after titles}" : "}");
}

// Repeated column titles are 1 high.
std::vector<Placed> Place(const std::vector<PagedBand>& bands, double body) {
    std::vector<Placed> result;
    // The last argument is the height of the repeated column titles.
    for (const BandPlacement& p : PlaceBands(bands, body, 1)) {
        result.push_back({p.page, p.top, p.afterRepeatedTitles});
    }
    return result;
}

TEST(ReportPagination, BandsStackAndBreakWithoutSplitting) {
    struct Case {
        const char* legend;
        std::vector<PagedBand> bands;
        std::vector<Placed> placed;
    } cases[] = {
        {"all on one page, the last one filling it exactly",
         {{4, false}, {3, false}, {3, false}},
         {{0, 0}, {0, 4}, {0, 7}}},
        {"a band that would cross the bottom starts the next page",
         {{4, false}, {4, false}, {4, false}},
         {{0, 0}, {0, 4}, {1, 0}}},
        {"a heading moves on with the band after it",
         {{6, false}, {2, true}, {3, false}, {3, false}},
         {{0, 0}, {1, 0}, {1, 2}, {1, 5}}},
        {"a heading that fits with its first line stays",
         {{5, false}, {2, true}, {3, false}, {3, false}},
         {{0, 0}, {0, 5}, {0, 7}, {1, 0}}},
        {"a heading, its only line and the count kept with it move on together",
         {{5, false}, {2, true}, {2, true}, {2, false}},
         {{0, 0}, {1, 0}, {1, 2}, {1, 4}}},
        {"a band taller than a page gets a page of its own",
         {{2, false}, {15, false}, {2, false}},
         {{0, 0}, {1, 0}, {2, 0}}},
        {"a heading as the last band needs nothing after it",
         {{8, false}, {2, true}},
         {{0, 0}, {0, 8}}},
        {"a list's lines running onto a new page open it below repeated column titles",
         {{4, true}, {3, false, true}, {3, false, true}, {3, false, true}, {3, false, true}},
         {{0, 0}, {0, 4}, {0, 7}, {1, 1, true}, {1, 4}}},
        {"a new list's heading needs no repeated titles",
         {{4, true}, {3, false, true}, {2, false, true}, {4, true}, {3, false, true}},
         {{0, 0}, {0, 4}, {0, 7}, {1, 0}, {1, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        // Bands are {height, heading flag, list-line flag}. Example from the list case: heights 4,
        // 3 and 3 fill page 0 exactly, so the next list line opens page 1 at top 1, under the
        // 1-high titles, and the one after it sits at 1 + 3 = 4.
        EXPECT_EQ(Place(c.bands, 10), c.placed);
    }
}

TEST(ReportPagination, PageCount) {
    // Even no bands at all count as one page.
    EXPECT_EQ(PageCount(std::vector<BandPlacement>{}), 1);
    const std::vector<PagedBand> bands(25, PagedBand{1, false});
    // Twenty-five 1-high bands on 10-high pages fill pages 0 and 1 and put 5 bands on page 2,
    // which makes 3 pages.
    EXPECT_EQ(PageCount(PlaceBands(bands, 10)), 3);
    const std::vector<PagedBand> exact(20, PagedBand{1, false});
    EXPECT_EQ(PageCount(PlaceBands(exact, 10)), 2);  // a full page opens no empty one
}

}  // namespace
}  // namespace serwer
