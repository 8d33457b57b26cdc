// Market level: the shopping list, the prices and weights, the total and how it is paid.
// The touch rules are played by the market_*_rules runner scripts on the real pictures.
#include <cstdio>
#include <set>

#include "levels/market/cashier_view.h"
#include "levels/market/check_weight.h"
#include "levels/market/price_tag_assign.h"
#include "levels/market/vegetable_view.h"
#include "tests/game/shell_support.h"

namespace {

// Runs the market's screens one at a time on the test engine and checks them through their layers
// and through globals such as Price_Assign and Total_Money. The globals carry results from one
// screen to the next, so a test writes them before building a scene, or shows the scenes in
// playing order.
class MarketTest : public shelltest::ShellTest {
 protected:
  // Gives null when no scene is running, when the scene has no children, or when its first child
  // is not a T. Callers assert on the result before using it.
  template <class T>
  T* layer() {
    auto* scene = eng::Director::get().getRunningScene();
    return scene && !scene->getChildren().empty()
               ? dynamic_cast<T*>(scene->getChildren().front().get())
               : nullptr;
  }
};

TEST_F(MarketTest, ListHoldsNineDifferentVegetablesAndCountsTheScreensOfTheFirstFive) {
  // An earlier game's list is overwritten, not kept.
  for (int i = 1; i <= 9; ++i) Panel_Item_Show_No[i] = i;
  // Each seed gives a different draw, and the failure messages print the seed so that a bad list
  // can be drawn again.
  for (uint64_t seed : {1u, 2u, 3u, 11u, 2024u}) {
    eng::Random::seed(seed);
    show(Vegetable_View::createScene());
    auto* view = layer<Vegetable_View>();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(eng::Director::get().getEventDispatcher().isEnabled());
    wait(0.5f);
    EXPECT_TRUE(eng::Director::get().getEventDispatcher().isEnabled()) << seed;
    // A set drops duplicates, so nine entries left at the end mean nine different numbers.
    std::set<int> seen;
    int first = 0;
    for (int i = 1; i <= 9; ++i) {
      const int n = Panel_Item_Show_No[i];
      EXPECT_GE(n, 1);
      EXPECT_LE(n, 18);
      seen.insert(n);
      // Numbers 1 to 9 are found on list screen 1 and 10 to 18 on screen 2, and only the first
      // five entries count. A list that begins 3, 12, 7, 15, 9 gives 3 for screen 1 and 2 for
      // screen 2.
      if (i <= 5 && n <= 9) ++first;
    }
    EXPECT_EQ(seen.size(), 9u) << seed;
    EXPECT_EQ(view->listScreenCount(1), first) << seed;
    EXPECT_EQ(view->listScreenCount(1) + view->listScreenCount(2), 5) << seed;
    // The list fills slots 1 to 9; the slots on either side must stay zero.
    EXPECT_EQ(Panel_Item_Show_No[0], 0);
    EXPECT_EQ(Panel_Item_Show_No[10], 0);
  }
}

TEST_F(MarketTest, PricesAreWholeTenToTwentyWeightsShowTwoDecimalsAndTheTotalIsTheirSum) {
  for (uint64_t seed : {5u, 6u, 7u}) {
    eng::Random::seed(seed);
    show(Check_Weight::createScene());
    auto* weighing = layer<Check_Weight>();
    ASSERT_NE(weighing, nullptr);
    int sum = 0;
    for (int k = 1; k <= 5; ++k) {
      EXPECT_GE(Price_Assign[k], 10);
      EXPECT_LE(Price_Assign[k], 20);
      EXPECT_GE(weighing->bagWeight(k), 0.7f);
      EXPECT_LE(weighing->bagWeight(k), 1.5f);
      // Summed while the weighing scene is up, because the next scene totals these same prices.
      sum += Price_Assign[k];
    }
    EXPECT_EQ(weighing->weightLabel()->getString(), "00.00");
    wait(3.1f);  // the first bag comes after 2 s and lands a second later
    char shown[16];
    std::snprintf(shown, sizeof shown, "%0.2f", weighing->bagWeight(1));
    EXPECT_EQ(weighing->weightLabel()->getString(), shown);
    char price[16];
    std::snprintf(price, sizeof price, "%d.00", Price_Assign[1]);
    EXPECT_EQ(weighing->priceLabel()->getString(), price);

    show(Price_Tag_Assign::createScene());
    EXPECT_EQ(Total_Money, sum);
    // Five prices of 10 to 20 each bound the total: 5 x 10 = 50 and 5 x 20 = 100.
    EXPECT_GE(Total_Money, 50);
    EXPECT_LE(Total_Money, 100);
  }
}

TEST_F(MarketTest, TotalIsPaidInFiftiesTensFivesAndOnes) {
  struct Case {
    int total, note50, note10, coin5, coin1;
  };
  const Case cases[] = {{100, 2, 0, 0, 0}, {51, 1, 0, 0, 1}, {59, 1, 0, 1, 4},
                        {73, 1, 2, 0, 3},  {50, 1, 0, 0, 0}, {99, 1, 4, 1, 4}};
  for (const Case& c : cases) {
    const auto change = Cashier_View::breakUp(c.total);
    EXPECT_EQ(change.note50, c.note50) << c.total;
    EXPECT_EQ(change.note10, c.note10) << c.total;
    EXPECT_EQ(change.coin5, c.coin5) << c.total;
    EXPECT_EQ(change.coin1, c.coin1) << c.total;

    // The cashier takes the amount from this global, so it has to be set before the scene is
    // created.
    Total_Money = c.total;
    show(Cashier_View::createScene());
    auto* cashier = layer<Cashier_View>();
    ASSERT_NE(cashier, nullptr);
    // Must hold before the loop below, which asks for this many pieces by index.
    ASSERT_EQ(cashier->moneyCount(), c.note50 + c.note10 + c.coin5 + c.coin1);
    // Notes first, coins on top, in the order 50, 10, 5, 1.
    const char* order[] = {"V2_50_Note", "V2_10_Note", "V2_5_Coin", "V2_1_Coin"};
    const int counts[] = {c.note50, c.note10, c.coin5, c.coin1};
    // Pieces are numbered from 1 and the count runs on across the kinds. For 73, piece 1 is the
    // fifty, 2 and 3 are tens, and 4 to 6 are ones.
    int i = 1;
    for (int kind = 0; kind < 4; ++kind) {
      for (int n = 0; n < counts[kind]; ++n, ++i) {
        EXPECT_EQ(cashier->money(i)->getName(), order[kind]) << c.total << " piece " << i;
      }
    }
  }
}

}  // namespace
