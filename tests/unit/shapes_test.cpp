/*
 * Tests for the shape tools: each shape is run through lg::forEachShapeDot into a set of (x, y)
 * dots, which the tests compare with hand-drawn pictures or with properties. The properties are
 * checked on random ends: line endpoints, dot count and 8-connectivity, ellipse symmetry, the disc
 * as the filled outline, and box and rectangle edges. snapEnds is checked for Shift snapping.
 * drawShape is checked against a page for clipping and for shapes that change no dot.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "commands/key_map.h"
#include "pages/shapes.h"
#include "test_app.h"

namespace {

using lg::ShapeEnds;
using lg::Tool;
using Dots = std::set<std::pair<int, int>>;  // (x, y)

// The set goes through the user pointer so the lambda can stay captureless and convert to a plain
// function pointer. Because it is a set, a dot plotted twice counts once, which the size checks
// below rely on.
Dots shapeDots(Tool tool, ShapeEnds e) {
    Dots dots;
    lg::forEachShapeDot(
        tool, e, [](void* user, int32_t x, int32_t y) { static_cast<Dots*>(user)->insert({x, y}); }, &dots);
    return dots;
}

// The dots as rows of '#' and '.', over the rectangle of the two ends.
std::vector<std::string> picture(const Dots& dots, ShapeEnds e) {
    // The grid's top-left is the smaller of each pair of ends, so ends given in either order give
    // the same picture. For example, {0,0,3,2} and {3,2,0,0} both give 3 rows of 4.
    const int left = std::min(e.x0, e.x1), top = std::min(e.y0, e.y1);
    std::vector<std::string> rows(size_t(std::abs(e.y1 - e.y0) + 1), std::string(size_t(std::abs(e.x1 - e.x0) + 1), '.'));
    // at() throws for a dot outside the rectangle of the ends, so a stray dot fails the test
    // instead of writing past a row.
    for (auto [x, y] : dots) rows.at(size_t(y - top)).at(size_t(x - left)) = '#';
    return rows;
}

TEST(Shapes, SmallShapesHaveExactlyTheseDots) {
    const struct {
        Tool tool;
        ShapeEnds ends;
        std::vector<std::string> rows;
    } cases[] = {
        {Tool::Line, {3, 3, 3, 3}, {"#"}},
        {Tool::Ellipse, {2, 2, 2, 2}, {"#"}},
        {Tool::Disc, {2, 2, 2, 2}, {"#"}},
        {Tool::Box, {0, 0, 0, 0}, {"#"}},
        {Tool::Ellipse, {0, 0, 0, 3}, {"#", "#", "#", "#"}},  // 1 x n: a line of dots
        {Tool::Disc, {0, 3, 3, 3}, {"####"}},
        {Tool::Rectangle, {1, 0, 1, 2}, {"#", "#", "#"}},
        {Tool::Ellipse, {0, 0, 1, 1}, {"##", "##"}},
        {Tool::Rectangle, {1, 1, 0, 0}, {"##", "##"}},
        {Tool::Ellipse, {0, 0, 2, 2}, {".#.", "#.#", ".#."}},
        {Tool::Disc, {2, 2, 0, 0}, {".#.", "###", ".#."}},
        {Tool::Rectangle, {0, 0, 2, 2}, {"###", "#.#", "###"}},
        {Tool::Box, {2, 0, 0, 2}, {"###", "###", "###"}},
        {Tool::Ellipse, {0, 0, 3, 2}, {".##.", "#..#", ".##."}},
        {Tool::Disc, {3, 2, 0, 0}, {".##.", "####", ".##."}},
        {Tool::Rectangle, {3, 0, 0, 2}, {"####", "#..#", "####"}},
        {Tool::Ellipse, {0, 0, 4, 7}, {"..#..", ".#.#.", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
        {Tool::Disc, {0, 7, 4, 0}, {"..#..", ".###.", "#####", "#####", "#####", "#####", ".###.", "..#.."}},
        {Tool::Ellipse, {0, 0, 5, 5}, {"..##..", ".#..#.", "#....#", "#....#", ".#..#.", "..##.."}},
        {Tool::Ellipse, {0, 0, 1, 4}, {"##", "##", "##", "##", "##"}},
        // A flat and a steep line, each drawn in both directions.
        {Tool::Line, {0, 0, 7, 2}, {"##......", "..####..", "......##"}},
        {Tool::Line, {7, 2, 0, 0}, {"##......", "..####..", "......##"}},
        {Tool::Line, {0, 2, 5, 0}, {"....##", "..##..", "##...."}},
        {Tool::Line, {2, 7, 0, 0}, {"#..", "#..", ".#.", ".#.", ".#.", ".#.", "..#", "..#"}},
        {Tool::Line, {0, 0, 2, 7}, {"#..", "#..", ".#.", ".#.", ".#.", ".#.", "..#", "..#"}},
    };
    for (const auto& c : cases) {
        // Case rows are written top to bottom; a reversed pair such as Rectangle {1,1,0,0} must
        // match its forward form.
        EXPECT_EQ(picture(shapeDots(c.tool, c.ends), c.ends), c.rows)
            << "tool " << int(c.tool) << " from " << c.ends.x0 << "," << c.ends.y0 << " to " << c.ends.x1 << ","
            << c.ends.y1;
    }
}

// Flood fill over the eight neighbours from the first dot. insert().second is true only for a dot
// not yet seen, so each dot is queued once. An empty set returns false, so a shape with no dots
// fails.
bool connected8(const Dots& dots) {
    if (dots.empty()) return false;
    Dots seen{*dots.begin()};
    std::vector<std::pair<int, int>> todo{*dots.begin()};
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dots.count({x + dx, y + dy}) && seen.insert({x + dx, y + dy}).second) todo.push_back({x + dx, y + dy});
    }
    return seen.size() == dots.size();
}

TEST(Shapes, PropertiesHoldForRandomEnds) {
    // The fixed seed makes all 2000 trials repeat run after run. The range from -3 reaches past
    // the top and left edges into negatives.
    std::mt19937 random(14);
    std::uniform_int_distribution<int> coordinate(-3, 40);
    for (int i = 0; i < 2000; ++i) {
        const ShapeEnds e{coordinate(random), coordinate(random), coordinate(random), coordinate(random)};
        SCOPED_TRACE(std::to_string(e.x0) + "," + std::to_string(e.y0) + " to " + std::to_string(e.x1) + "," +
                     std::to_string(e.y1));
        const int left = std::min(e.x0, e.x1), right = std::max(e.x0, e.x1);
        const int top = std::min(e.y0, e.y1), bottom = std::max(e.y0, e.y1);
        auto inside = [&](const Dots& dots) {
            return std::all_of(dots.begin(), dots.end(), [&](auto d) {
                return d.first >= left && d.first <= right && d.second >= top && d.second <= bottom;
            });
        };
        // x is reflected about left+right and y about top+bottom separately; each reflection must
        // give back the same set.
        auto mirrored = [&](const Dots& dots) {
            Dots m;
            for (auto [x, y] : dots) m.insert({left + right - x, y});
            Dots v;
            for (auto [x, y] : dots) v.insert({x, top + bottom - y});
            return m == dots && v == dots;
        };

        const Dots line = shapeDots(Tool::Line, e);
        EXPECT_TRUE(line.count({e.x0, e.y0}) && line.count({e.x1, e.y1}));
        // One dot per step along the longer axis: 0,0 to 7,2 spans 7 across and 2 down, giving 8
        // dots.
        EXPECT_EQ(line.size(), size_t(std::max(right - left, bottom - top) + 1));
        EXPECT_TRUE(connected8(line));
        EXPECT_TRUE(inside(line));
        // Swapping the ends must give the same dots, not just the same count.
        EXPECT_EQ(shapeDots(Tool::Line, ShapeEnds{e.x1, e.y1, e.x0, e.y0}), line);

        const Dots ellipse = shapeDots(Tool::Ellipse, e);
        const Dots disc = shapeDots(Tool::Disc, e);
        EXPECT_TRUE(inside(ellipse));
        EXPECT_TRUE(connected8(ellipse));
        EXPECT_TRUE(mirrored(ellipse));
        EXPECT_TRUE(mirrored(disc));
        // Sides 0 to 3 are left, right, top and bottom; the ellipse must touch each edge of the
        // rectangle of its ends.
        for (int side : {0, 1, 2, 3}) {
            EXPECT_TRUE(std::any_of(ellipse.begin(), ellipse.end(), [&](auto d) {
                return side == 0 ? d.first == left : side == 1 ? d.first == right : side == 2 ? d.second == top
                                                                                              : d.second == bottom;
            })) << "side " << side;
        }
        // The disc: each row from the outline's leftmost dot to its rightmost.
        Dots filled;
        for (int y = top; y <= bottom; ++y) {
            // l starts past the right edge and r before the left, so a row with no outline dot
            // leaves l > r and adds nothing.
            int l = right + 1, r = left - 1;
            for (auto [x, yy] : ellipse)
                if (yy == y) l = std::min(l, x), r = std::max(r, x);
            for (int x = l; x <= r; ++x) filled.insert({x, y});
        }
        EXPECT_EQ(disc, filled);

        const Dots box = shapeDots(Tool::Box, e);
        const Dots outline = shapeDots(Tool::Rectangle, e);
        // The filled box holds every dot of the rectangle, e.g. ends 0,0 and 3,2 give 4 * 3 = 12.
        EXPECT_EQ(box.size(), size_t(right - left + 1) * size_t(bottom - top + 1));
        EXPECT_TRUE(inside(box));
        for (auto [x, y] : box) {
            // A dot of the box belongs to the outline exactly when it lies on one of the four
            // edges.
            EXPECT_EQ(outline.count({x, y}) == 1, x == left || x == right || y == top || y == bottom);
        }
    }
}

TEST(Shapes, ShiftSnapsLinesToFortyFiveDegreesAndRectanglesToSquares) {
    const struct {
        Tool tool;
        ShapeEnds ends;
        ShapeEnds snapped;
    } cases[] = {
        {Tool::Line, {10, 10, 20, 14}, {10, 10, 20, 10}},   // 21.8 degrees: flat
        {Tool::Line, {10, 10, 20, 15}, {10, 10, 20, 20}},   // 26.6 degrees: diagonal, the longer side
        {Tool::Line, {10, 10, 6, 20}, {10, 10, 10, 20}},    // steep: upright
        {Tool::Line, {10, 10, 4, 3}, {10, 10, 3, 3}},       // up and left
        {Tool::Line, {5, 5, 5, 5}, {5, 5, 5, 5}},
        {Tool::Rectangle, {10, 10, 13, 20}, {10, 10, 20, 20}},
        {Tool::Box, {10, 10, 2, 12}, {10, 10, 2, 18}},
        {Tool::Ellipse, {10, 10, 10, 6}, {10, 10, 14, 6}},  // no width: grows to the right
        {Tool::Disc, {0, 0, 3, 1}, {0, 0, 3, 3}},
        {Tool::Select, {0, 0, 3, 1}, {0, 0, 3, 1}},
        {Tool::Pen, {0, 0, 3, 1}, {0, 0, 3, 1}},
    };
    // Only shape tools snap; Select and Pen keep their ends unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(lg::snapEnds(c.tool, c.ends), c.snapped) << "tool " << int(c.tool) << " to " << c.ends.x1 << ","
                                                           << c.ends.y1;
    }
}

TEST(Shapes, PlottingClipsToThePageAndAShapeThatChangesNothingRecordsNothing) {
    lgtest::TestApp t(lgtest::settings(6, 4));
    // Box 4,2 to 9,9 on a 6 x 4 page leaves only x 4 to 5 and y 2 to 3 in range, so four dots take
    // colour 3.
    EXPECT_TRUE(lg::drawShape(t->store, Tool::Box, ShapeEnds{4, 2, 9, 9}, 3));  // hangs over two edges
    std::vector<uint8_t> expected(24, 0);
    for (int y = 2; y < 4; ++y)
        for (int x = 4; x < 6; ++x) expected[size_t(y * 6 + x)] = 3;
    EXPECT_EQ(t.current(), expected);
    EXPECT_EQ(t->store.pages[0].history.undopos, 0);
    // This rectangle covers exactly the four dots already at colour 3, so no dot changes and
    // drawShape returns false.
    EXPECT_FALSE(lg::drawShape(t->store, Tool::Rectangle, ShapeEnds{4, 2, 5, 3}, 3));
    EXPECT_FALSE(lg::drawShape(t->store, Tool::Line, ShapeEnds{-5, -1, -1, -9}, 2));  // wholly off the page
    EXPECT_EQ(t->store.pages[0].history.undopos, 0);
}

}  // namespace
