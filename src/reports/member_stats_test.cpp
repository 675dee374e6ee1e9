#include "reports/member_stats.h"

#include <gtest/gtest.h>

namespace krev::reports {
namespace {

TEST(MemberStats, StatusBuckets) {
  struct Case {
    const char* stat;
    Bucket want;
  } cases[] = {{"+0", Bucket::current}, {"+9", Bucket::current}, {"-1", Bucket::od_1m}, {"-2", Bucket::od_2_4m},
               {"-4", Bucket::od_2_4m}, {"-5", Bucket::od_5_9m}, {"-9", Bucket::od_5_9m}, {"  ", Bucket::none},
               {"", Bucket::none},      {"-0", Bucket::none},    {"x1", Bucket::none}};
  for (const Case& c : cases) EXPECT_EQ(status_bucket(c.stat), c.want) << '"' << c.stat << '"';
}

TEST(MemberStats, ComparisonDateOneMonthBack) {
  struct Case {
    const char* stat;
    const char* want;
  } cases[] = {
      {"20140331", "20140228"},  // a month's last day: the last day of the month before
      {"20140330", "20140228"},  // 30 February does not exist
      {"20140515", "20140415"},
      {"20140430", "20140331"},  // 30 April is its month's end
      {"20160331", "20160229"},  // leap year
      {"20140115", "20131215"},  // across the year
      {"20140132", ""},
      {"2014013", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(comparison_date(c.stat), c.want) << c.stat;
}

TEST(MemberStats, PercentRoundsToTheNearestWhole) {
  StatCounts one_of_three{2, 1, 0, 0, 0};
  EXPECT_EQ(one_of_three.percent(), 33);
  StatCounts two_of_three{1, 0, 1, 1, 0};
  EXPECT_EQ(two_of_three.percent(), 67);
  EXPECT_EQ(StatCounts{}.percent(), 0);
  StatCounts half{1, 0, 0, 1, 0};
  EXPECT_EQ(half.percent(), 50);
}

TEST(MemberStats, RowsByCountryAndStateWithTotals) {
  const auto rows = member_stat_rows({{"US", "CA ", "+1", true},
                                      {"AU", "VIC", "-1", false},
                                      {"US", "NY ", "-9", false},
                                      {"US", "CA ", "-3", false},
                                      {"AU", "VIC", "+0", true},
                                      {"AU", "VIC", "  ", false}});  // a blank status: no bucket
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].kind, StatRow::line);
  EXPECT_EQ(rows[0].ccode, "AU");
  EXPECT_EQ(rows[0].counts.current, 1);
  EXPECT_EQ(rows[0].counts.od_1m, 1);
  EXPECT_EQ(rows[0].counts.total(), 2);
  EXPECT_EQ(rows[0].counts.fresh, 1);
  EXPECT_EQ(rows[1].kind, StatRow::country);
  EXPECT_EQ(rows[1].counts.total(), 2);
  EXPECT_EQ(rows[2].state, "CA ");
  EXPECT_EQ(rows[2].counts.od_2_4m, 1);
  EXPECT_EQ(rows[3].state, "NY ");
  EXPECT_EQ(rows[3].counts.od_5_9m, 1);
  EXPECT_EQ(rows[4].kind, StatRow::country);
  EXPECT_EQ(rows[4].ccode, "US");
  EXPECT_EQ(rows[4].counts.total(), 3);
  EXPECT_EQ(rows[4].counts.percent(), 67);
  EXPECT_EQ(rows[5].kind, StatRow::grand);
  EXPECT_EQ(rows[5].counts.total(), 5);
  EXPECT_EQ(rows[5].counts.overdue(), 3);
  EXPECT_EQ(rows[5].counts.fresh, 2);
  EXPECT_EQ(member_stat_rows({}).size(), 1u);  // the grand total alone
}

}  // namespace
}  // namespace krev::reports
