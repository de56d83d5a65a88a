// A database server's own words reach messages and the session log: what a
// hostile or broken server sends (terminal escapes, control bytes, other
// scripts, a flood) comes out as one bounded line of printable ASCII.
#include "QtPrinters.h"
#include "records/ArchiveSqlReason.h"

#include <QSqlError>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

bool IsPrintableAsciiLine(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

TEST(DatabaseWords, ReachAMessageAsOneBoundedPrintableLine)
{
    struct Case {
        const char* name;
        QString words;
        const char* state;      // the server's SQLSTATE
        QString expected;       // empty: only the bound and the alphabet are checked
    };
    const Case cases[] = {
        {"terminalEscape", QStringLiteral("\x1b]0;owned\x07\x1b[2Jbad table"), "XX000", "the database reported: ?]0;owned??[2Jbad table"},
        {"controlBytes", QStringLiteral("no\x01such\x7f") + QChar(0) + QStringLiteral("table"), "42P01",
            QStringLiteral("the database reported: no?such??table")},
        {"lineBreaks", QStringLiteral("first line\r\nsecond\tline"), "XX000", "the database reported: first line second line"},
        {"otherScripts", QStringLiteral("\u0442\u0430\u0431\u043b\u0438\u0446\u0430 missing"), "XX000",
            "the database reported: ??????? missing"},
        {"unreachableFlood", QString(100000, QLatin1Char('A')), "08006", {}},
        {"nothingSaid", QString(), "XX000", "the database reported: no reason given"},
    };
    for (const Case& c : cases) {
        const QSqlError error(QString(), c.words, QSqlError::StatementError, QString::fromLatin1(c.state));
        const QString reason = ServerSqlReason(error);
        EXPECT_TRUE(IsPrintableAsciiLine(reason)) << c.name << ": " << reason.toStdString();
        EXPECT_LE(reason.size(), 300) << c.name;
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(reason, c.expected) << c.name;
        }
    }
}

} // namespace
