/*
 * Checks a send in a fixed order (schedule window, blank text, recipients, balance, sensitive
 * words) and returns only the first failure with its message and dialog title. ScheduledMoment
 * pins picked times to a fixed UTC+8 offset.
 */
#include "SendChecks.h"

#include "PublicFunction.h"

namespace {

constexpr qint64 kMaxScheduleAheadSeconds = 259200; // three days
constexpr int kPlatformUtcOffset = 8 * 3600;

} // namespace

QDateTime ScheduledMoment(const QDate& date, const QTime& time)
{
    // Whole seconds, at the platform's UTC+8: as a time of the machine's zone the hour that
    // daylight saving skips would be no time at all.
    return QDateTime(date, QTime(time.hour(), time.minute(), time.second()), Qt::OffsetFromUTC, kPlatformUtcOffset);
}

std::optional<SendCheckFailure> CheckSend(const SendCheckInput& input)
{
    const QString prompt = QStringLiteral("提示");
    if (input.timed) {
        const qint64 t = ToUnixTime(input.scheduled);
        const qint64 n = ToUnixTime(input.now);
        // Compared as Unix seconds: a moment equal to now still passes.
        if (t < n)
            return SendCheckFailure{QStringLiteral("定时发送的时间已经过期！"), prompt};
        // Exactly 259200 seconds ahead passes; one second more fails.
        if (t > n + kMaxScheduleAheadSeconds)
            return SendCheckFailure{QStringLiteral("定时发送的时间不能超过3天！"), prompt};
    }
    if (TrimBlanks(input.text).isEmpty())
        return SendCheckFailure{QStringLiteral("不能发送空信息！"), prompt, true};
    if (input.recipients == 0)
        return SendCheckFailure{QStringLiteral("没有收件人，不能发送短信！"), prompt};
    // Widened before multiplying: 300 recipients of 2 parts need a balance of at least 600.
    if (input.balance < qint64(input.recipients) * input.parts)
        return SendCheckFailure{QStringLiteral("余额不足支付所要发的短信！"), QStringLiteral("失败")};
    if (input.sensitiveWords) {
        for (const QString& word : *input.sensitiveWords) {
            // Blank entries are skipped rather than matched.
            if (TrimBlanks(word).isEmpty())
                continue;
            // Matches the untrimmed word, so padding spaces in an entry must also appear in the
            // text.
            if (input.text.contains(word, Qt::CaseSensitive))
                return SendCheckFailure{QStringLiteral("存在敏感字符：“") + word + QStringLiteral("”请修改再重发！"),
                                        QStringLiteral("关键字提示")};
        }
    }
    return std::nullopt;
}
