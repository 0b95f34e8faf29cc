/*
 * Tests CheckSend, which takes a message about to be sent and returns either nothing or its first
 * failure, with a message, a title and whether the editor should take focus. Each test starts from
 * passingInput, which clears every check, and changes a field or two so that a single check
 * decides the result. The cases cover the three-day scheduling window, blank text, the order of
 * the checks, the balance boundary, the sensitive-word list, and how ScheduledMoment reads the
 * pickers at UTC+8.
 */
#include "SendChecks.h"
#include "CaseName.h"
#include "PublicFunction.h"
#include "ScopedEnv.h"

#include <gtest/gtest.h>
#include <time.h>

namespace {

// A fixed local "now", so that the schedule offsets in the cases are measured from a known moment.
const QDateTime kNow(QDate(2026, 12, 8), QTime(10, 0, 0));

// Ten recipients of two parts each need 20, and the balance is exactly 20, so one less fails the
// balance check. Nothing is timed here, so only tests that set timed reach the schedule checks.
SendCheckInput passingInput()
{
    SendCheckInput in;
    in.now = kNow;
    in.text = QStringLiteral("明天上午开会");
    in.recipients = 10;
    in.parts = 2;
    in.balance = 20;
    return in;
}

// An empty string stands for a pass, matching the empty expected text of a ScheduleCase.
QString failureOf(const SendCheckInput& in)
{
    const auto failure = CheckSend(in);
    return failure ? failure->message : QString();
}

} // namespace

TEST(SendChecks, PassingInputOpensTheDialog)
{
    EXPECT_FALSE(CheckSend(passingInput()).has_value());
}

struct ScheduleCase
{
    qint64 offsetSeconds;
    const char* expected; // empty: passes
};

class ScheduleBounds : public ::testing::TestWithParam<ScheduleCase>
{
};

TEST_P(ScheduleBounds, RefusesPastAndBeyondThreeDays)
{
    SendCheckInput in = passingInput();
    in.timed = true;
    in.scheduled = kNow.addSecs(GetParam().offsetSeconds);
    EXPECT_EQ(failureOf(in), QString::fromUtf8(GetParam().expected));
}

// 259200 seconds is exactly three days: that bound passes and 259201 fails. Offset 0, "now"
// itself, passes, and one second earlier already counts as past.
INSTANTIATE_TEST_SUITE_P(SendChecks, ScheduleBounds,
                         ::testing::Values(ScheduleCase{0, ""}, ScheduleCase{259200, ""},
                                           ScheduleCase{-1, "定时发送的时间已经过期！"},
                                           ScheduleCase{259201, "定时发送的时间不能超过3天！"}, ScheduleCase{3600, ""}),
                         NameFrom(&ScheduleCase::offsetSeconds));

// Picked in the hour that the machine's daylight saving skips, the scheduled time is still a
// time: the checks pass it and the platform gets its fields counted as UTC+8.
TEST(SendChecks, AScheduleInTheSkippedHourCountsAsUtcPlus8)
{
    std::optional<SendCheckFailure> failure;
    qint64 seconds = 0;
    {
        ScopedEnv zone("TZ", QByteArray("America/New_York"));
        tzset();
        SendCheckInput in = passingInput();
        in.timed = true;
        // Noon that day is 17:00 UTC under New York standard time (UTC-5). The schedule below,
        // 18:00 UTC, is therefore one hour ahead and inside the window.
        in.now = QDateTime(QDate(2027, 3, 13), QTime(12, 0));
        in.scheduled = ScheduledMoment(QDate(2027, 3, 14), QTime(2, 0)); // 2:00 becomes 3:00 that night
        failure = CheckSend(in);
        seconds = ToUnixTime(in.scheduled);
    }
    // Reads TZ again once the scoped override has ended, so that later tests do not keep the New
    // York rules.
    tzset();
    EXPECT_FALSE(failure.has_value());
    // 2:00 on the 14th read at UTC+8 is 18:00 UTC on the 13th, which is 1804960800 seconds,
    // whatever the local zone does with that hour.
    EXPECT_EQ(seconds, 1804960800);
}

TEST(SendChecks, ScheduleIsIgnoredWhenNotTimed)
{
    SendCheckInput in = passingInput();
    in.scheduled = kNow.addDays(-10);
    EXPECT_FALSE(CheckSend(in).has_value());
}

TEST(SendChecks, BlankTextIsRefusedAndFocusesTheEditor)
{
    SendCheckInput in = passingInput();
    in.text = QStringLiteral("   ");
    const auto failure = CheckSend(in);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, QStringLiteral("不能发送空信息！"));
    EXPECT_EQ(failure->title, QStringLiteral("提示"));
    EXPECT_TRUE(failure->focusEditor);
}

TEST(SendChecks, ChecksRunInOrder)
{
    SendCheckInput in = passingInput();
    in.text.clear();
    in.recipients = 0;
    in.timed = true;
    // Blank text, no recipients and a past schedule all fail together. Clearing each failure in
    // turn shows that the schedule is checked first, then the text, then the recipients.
    in.scheduled = kNow.addSecs(-5);
    EXPECT_EQ(failureOf(in), QStringLiteral("定时发送的时间已经过期！"));
    in.timed = false;
    EXPECT_EQ(failureOf(in), QStringLiteral("不能发送空信息！"));
    in.text = QStringLiteral("x");
    EXPECT_EQ(failureOf(in), QStringLiteral("没有收件人，不能发送短信！"));
}

TEST(SendChecks, BalanceEqualToTheNeedPassesOneLessFails)
{
    SendCheckInput in = passingInput();
    in.balance = 20;
    EXPECT_FALSE(CheckSend(in).has_value());
    in.balance = 19;
    const auto failure = CheckSend(in);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, QStringLiteral("余额不足支付所要发的短信！"));
    EXPECT_EQ(failure->title, QStringLiteral("失败"));
}

TEST(SendChecks, SensitiveWords)
{
    SendCheckInput in = passingInput();
    in.text = QStringLiteral("本店发票优惠，代开发票");
    EXPECT_FALSE(CheckSend(in).has_value()) << "no list yet: no word check";

    // The empty and blank entries come first in the list yet are never reported. 发票 appears
    // earlier in the text than 代开, so the word reported follows list order, not position in the
    // text.
    in.sensitiveWords = QStringList{QString(), QStringLiteral("   "), QStringLiteral("代开"), QStringLiteral("发票")};
    auto failure = CheckSend(in);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, QStringLiteral("存在敏感字符：“代开”请修改再重发！")) << "the word listed first wins";
    EXPECT_EQ(failure->title, QStringLiteral("关键字提示"));

    // Searched as stored, blanks included, case-sensitive.
    in.sensitiveWords = QStringList{QStringLiteral(" 发票"), QStringLiteral("ABC")};
    in.text = QStringLiteral("abc 发票");
    failure = CheckSend(in);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, QStringLiteral("存在敏感字符：“ 发票”请修改再重发！"));
    // Without the space, " 发票" no longer matches. "ABC" never matched the lowercase "abc", so
    // nothing fails.
    in.text = QStringLiteral("abc发票");
    EXPECT_FALSE(CheckSend(in).has_value());
}

TEST(SendChecks, ScheduledMomentReadsPickersAtUtcPlus8)
{
    // The half second on the time picker is dropped, and the result carries a fixed +8 hour offset
    // rather than the local zone.
    const QDateTime moment = ScheduledMoment(QDate(2026, 1, 2), QTime(7, 5, 9, 500));
    EXPECT_EQ(moment, QDateTime(QDate(2026, 1, 2), QTime(7, 5, 9), Qt::OffsetFromUTC, 8 * 3600));
}
