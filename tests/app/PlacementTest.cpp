/*
 * Checks where the main window opens, given the stored placement and the screens' work areas in
 * twips, and how the cascade command lays out windows. The stored placement is five optional
 * strings: left, top, width, height, state. A table drives PlaceMainWindow: missing values give a
 * default rectangle inside a work area, and unusable values give one fixed fallback. A rectangle
 * overhanging its area by more than 120 twips is replaced on the nearest screen or on the one it
 * covers most. RectNearlyInside and NearestWorkArea get direct checks, and PlanCascade is compared
 * with expected frames.
 */
#include <gtest/gtest.h>

#include <optional>

#include "app/Cascade.h"
#include "app/Placement.h"

namespace {

// A 1920 x 1080 screen at 96 DPI, in twips.
const TwipRect kPrimary{0, 0, 28800, 16200};
// A second screen of the same size to the right, and one to the left.
const TwipRect kRight{28800, 0, 57600, 16200};
const TwipRect kLeft{-28800, 0, 0, 16200};
// A primary screen with a 60-pixel bar on its left edge.
const TwipRect kPrimaryWithBar{900, 0, 28800, 16200};

// The cases expect this fixed normal-state rectangle whenever a stored value is present but
// unusable, or when no screen is given.
const MainPlacement kFallback{1000, 1000, 10000, 7000, kStateNormal};

// Insets 10% from the work area's top-left and takes 80% of its size. For kPrimary that gives
// 2880, 1620, 23040 by 12960. For kPrimaryWithBar the area is 27900 wide, so left becomes 900 +
// 2790 = 3690 and width 22320.
MainPlacement defaultsOf(const TwipRect& a) {
    return {a.left + (a.right - a.left) * 0.1, a.top + (a.bottom - a.top) * 0.1,
            (a.right - a.left) * 0.8, (a.bottom - a.top) * 0.8, kStateNormal};
}

// s marks a value that exists and none one that is absent. The cases treat them differently: an
// empty string gives the fallback, while all values absent give the defaults.
std::optional<QString> s(const char* text) { return QString::fromUtf8(text); }
constexpr std::nullopt_t none = std::nullopt;

struct PlacementCase {
    const char* name;
    StoredPlacement stored;
    QList<TwipRect> screens;
    MainPlacement expected;
};

class PlacementTable : public testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTable, Places) {
    const PlacementCase& c = GetParam();
    // EXPECT_DOUBLE_EQ allows a few ulps, which covers defaults computed from 0.1 and 0.8
    // multiples.
    const MainPlacement p = PlaceMainWindow(c.stored, c.screens);
    EXPECT_DOUBLE_EQ(p.left, c.expected.left);
    EXPECT_DOUBLE_EQ(p.top, c.expected.top);
    EXPECT_DOUBLE_EQ(p.width, c.expected.width);
    EXPECT_DOUBLE_EQ(p.height, c.expected.height);
    EXPECT_EQ(p.state, c.expected.state);
}

// State "0" and "1" open normal at the kept rectangle, and "2" stays maximised. Width 29040 from
// -120 ends at 28920, exactly 120 past 28800, so it stays. Width 28921 from 0 ends 121 past and is
// replaced by defaults in normal state. Spanning 20000 to 40000 covers 8800 of the primary and
// 11200 of kRight, so kRight's defaults win. "1500,5" reads as 1500.5, and an absent state means
// normal.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTable,
    testing::Values(
        PlacementCase{"FirstStart", {}, {kPrimary}, {2880, 1620, 23040, 12960, kStateNormal}},
        PlacementCase{"DefaultsFollowTheWorkAreaNotTheScreen",
                      {},
                      {kPrimaryWithBar},
                      defaultsOf(kPrimaryWithBar)},
        PlacementCase{"KeptRectangleStays",
                      {s("1500"), s("1500"), s("15000"), s("9000"), s("0")},
                      {kPrimary},
                      {1500, 1500, 15000, 9000, kStateNormal}},
        PlacementCase{"MinimisedOpensNormalAtKeptRectangle",
                      {s("1500"), s("1500"), s("15000"), s("9000"), s("1")},
                      {kPrimary},
                      {1500, 1500, 15000, 9000, kStateNormal}},
        PlacementCase{"MinimisedWithoutRectangleOpensAtDefaults",
                      {none, none, none, none, s("1")},
                      {kPrimary},
                      defaultsOf(kPrimary)},
        PlacementCase{"MaximisedStaysMaximised",
                      {s("0"), s("0"), s("28800"), s("16200"), s("2")},
                      {kPrimary},
                      {0, 0, 28800, 16200, kStateMaximized}},
        PlacementCase{"OverhangOf120Stays",
                      {s("-120"), s("-120"), s("29040"), s("16440"), s("2")},
                      {kPrimary},
                      {-120, -120, 29040, 16440, kStateMaximized}},
        PlacementCase{"OverhangOf121IsReplacedInNormalState",
                      {s("0"), s("0"), s("28921"), s("9000"), s("2")},
                      {kPrimary},
                      defaultsOf(kPrimary)},
        PlacementCase{"NegativePositionFarOffIsReplaced",
                      {s("-5000"), s("-3000"), s("15000"), s("9000"), s("0")},
                      {kPrimary},
                      defaultsOf(kPrimary)},
        PlacementCase{"LargerThanTheWorkArea",
                      {s("0"), s("0"), s("40000"), s("20000"), s("0")},
                      {kPrimary},
                      defaultsOf(kPrimary)},
        PlacementCase{"OffScreenGoesToTheNearestScreen",
                      {s("70000"), s("2000"), s("9000"), s("6000"), s("0")},
                      {kPrimary, kRight},
                      defaultsOf(kRight)},
        PlacementCase{"WhollyOnTheSecondScreenStays",
                      {s("30000"), s("1000"), s("20000"), s("12000"), s("0")},
                      {kPrimary, kRight},
                      {30000, 1000, 20000, 12000, kStateNormal}},
        PlacementCase{"SecondScreenLeftOfThePrimary",
                      {s("-20000"), s("1000"), s("15000"), s("9000"), s("0")},
                      {kPrimary, kLeft},
                      {-20000, 1000, 15000, 9000, kStateNormal}},
        PlacementCase{"SecondScreenRemoved",
                      {s("30000"), s("1000"), s("20000"), s("12000"), s("0")},
                      {kPrimary},
                      defaultsOf(kPrimary)},
        PlacementCase{"SpanningTwoScreensIsReplacedOnTheOneItCoversMost",
                      {s("20000"), s("1000"), s("20000"), s("9000"), s("0")},
                      {kPrimary, kRight},
                      defaultsOf(kRight)},
        PlacementCase{"WidthNotANumber",
                      {s("1500"), s("1500"), s("abc"), s("9000"), s("0")},
                      {kPrimary},
                      kFallback},
        PlacementCase{"EmptyValue", {s(""), none, none, none, none}, {kPrimary}, kFallback},
        PlacementCase{"NegativeWidth",
                      {s("1500"), s("1500"), s("-15000"), s("9000"), s("0")},
                      {kPrimary},
                      kFallback},
        PlacementCase{"OverflowingNumber",
                      {s("1e12"), s("1500"), s("15000"), s("9000"), s("0")},
                      {kPrimary},
                      kFallback},
        PlacementCase{"UnknownState",
                      {s("1500"), s("1500"), s("15000"), s("9000"), s("7")},
                      {kPrimary},
                      kFallback},
        PlacementCase{"StateNotANumber",
                      {s("1500"), s("1500"), s("15000"), s("9000"), s("x")},
                      {kPrimary},
                      kFallback},
        PlacementCase{"DecimalCommaIsRead",
                      {s("1500,5"), s("1500.5"), s("15000"), s("9000"), none},
                      {kPrimary},
                      {1500.5, 1500.5, 15000, 9000, kStateNormal}},
        PlacementCase{"NoScreenAtAll", {}, {}, kFallback}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

TEST(RectNearlyInsideTest, ToleranceIsInclusive) {
    // Each edge may lie up to 120 twips outside: 880 is exactly 120 past 1000 and passes, while
    // 879 and 2121 are 121 past and fail.
    const TwipRect outer{1000, 1000, 2000, 2000};
    EXPECT_TRUE(RectNearlyInside({880, 880, 2120, 2120}, outer));
    EXPECT_FALSE(RectNearlyInside({879, 1000, 2000, 2000}, outer));
    EXPECT_FALSE(RectNearlyInside({1000, 1000, 2000, 2121}, outer));
}

TEST(NearestWorkAreaTest, FarAwayTakesTheClosest) {
    // A rectangle far left of every screen gets kLeft. One far below the primary, within its
    // horizontal span, gets the primary rather than kRight.
    EXPECT_EQ(NearestWorkArea({-90000, 0, -80000, 100}, {kPrimary, kRight, kLeft}), kLeft);
    EXPECT_EQ(NearestWorkArea({0, 90000, 100, 90100}, {kPrimary, kRight}), kPrimary);
}

}  // namespace

// ---- "Окно" - "Каскад" ----

TEST(CascadePlan, EachWindowKeepsItsSizeWithinTheAreaAndAtLeastItsMinimum) {
    // Each CascadeWindow pairs a current size with a minimum size. Window i goes to i*step on both
    // axes and keeps its size, cut to what remains of the area from that point, but never below
    // its minimum.
    const QSize area(1000, 600);
    const int step = 30;
    struct Case {
        const char* name;
        QList<CascadeWindow> windows;
        QList<QRect> frames;
    };
    // The second 1000 by 600 window starts at 30 and is cut to 970 by 570. In the restart case the
    // third window would start at 60, and 60 + 560 = 620 exceeds 600, so it goes back to 0,0.
    const Case cases[] = {
        {"sizes kept, a step apart",
         {{{400, 300}, {200, 100}}, {{500, 200}, {200, 100}}, {{300, 300}, {100, 100}}},
         {{0, 0, 400, 300}, {30, 30, 500, 200}, {60, 60, 300, 300}}},
        {"a window larger than its room is bounded by it",
         {{{1000, 600}, {200, 100}}, {{1000, 600}, {200, 100}}},
         {{0, 0, 1000, 600}, {30, 30, 970, 570}}},
        {"a title strip takes its minimum",
         {{{800, 500}, {300, 200}}, {{120, 28}, {300, 250}}},
         {{0, 0, 800, 500}, {30, 30, 300, 250}}},
        {"never below the minimum, even beyond the room",
         {{{100, 100}, {1200, 700}}},
         {{0, 0, 1200, 700}}},
        {"steps start again at the top when the minimum has no room",
         {{{300, 200}, {300, 200}}, {{300, 200}, {300, 200}}, {{300, 560}, {300, 560}}},
         {{0, 0, 300, 200}, {30, 30, 300, 200}, {0, 0, 300, 560}}},
        {"no windows", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlanCascade(c.windows, area, step), c.frames);
    }
}
