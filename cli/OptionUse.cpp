#include "OptionUse.h"

#include "data/DataFormat.h"

#include <QHash>

namespace {
using Names = QStringList;

const Names kInstrument{QStringLiteral("port"), QStringLiteral("auto"), QStringLiteral("demo")};
const Names kFilter{QStringLiteral("format"), QStringLiteral("scheduled"), QStringLiteral("unscheduled"),
    QStringLiteral("date-from"), QStringLiteral("date-to"), QStringLiteral("conc-a"), QStringLiteral("conc-b"),
    QStringLiteral("conc-rule")};
const Names kDataFile = Names{QStringLiteral("output"), QStringLiteral("sep"), QStringLiteral("single-column"),
                            QStringLiteral("two-columns")}
    + kFilter;
const QString kArchiveDb = QStringLiteral("archive-db");

struct Use {
    QString command;
    QString sub;        // empty: the command has one form
    Names options;
};

// The one table: each command (or sub-command) and the options it reads.
const QList<Use>& Table()
{
    static const QList<Use> table{
        {QStringLiteral("ports"), {}, {}},
        {QStringLiteral("info"), {}, kInstrument},
        {QStringLiteral("send"), {}, kInstrument},
        {QStringLiteral("download"), {},
            kInstrument + kDataFile + Names{QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("new"), kArchiveDb}},
        {QStringLiteral("collect"), {}, {QStringLiteral("demo"), QStringLiteral("site"), kArchiveDb}},
        {QStringLiteral("erase"), {}, kInstrument + Names{QStringLiteral("all"), QStringLiteral("to"), kArchiveDb}},
        {QStringLiteral("schedule"), QStringLiteral("show"), kInstrument + Names{QStringLiteral("json")}},
        {QStringLiteral("schedule"), QStringLiteral("set"),
            kInstrument + Names{QStringLiteral("start"), QStringLiteral("length"), QStringLiteral("every"),
                QStringLiteral("days"), QStringLiteral("on-full"), QStringLiteral("park")}},
        {QStringLiteral("schedule"), QStringLiteral("start"), kInstrument},
        {QStringLiteral("schedule"), QStringLiteral("stop"), kInstrument},
        {QStringLiteral("schedule"), QStringLiteral("save"), kInstrument + Names{QStringLiteral("comment")}},
        {QStringLiteral("schedule"), QStringLiteral("load"), kInstrument + Names{QStringLiteral("send")}},
        {QStringLiteral("update"), {}, {QStringLiteral("server"), QStringLiteral("dry-run")}},
        {QStringLiteral("settings"), {}, kInstrument + Names{QStringLiteral("json")}},
        {QStringLiteral("clock"), {}, kInstrument},
        {QStringLiteral("pump-valve"), {},
            kInstrument + Names{QStringLiteral("pump"), QStringLiteral("pump-start"), QStringLiteral("pump-run"),
                QStringLiteral("valve"), QStringLiteral("valve-start"), QStringLiteral("valve-run"),
                QStringLiteral("sample-at")}},
        {QStringLiteral("alarm"), {},
            kInstrument + Names{QStringLiteral("enabled"), QStringLiteral("drive"), QStringLiteral("duration"),
                QStringLiteral("level")}},
        {QStringLiteral("switches"), {},
            kInstrument + Names{QStringLiteral("key-lock"), QStringLiteral("auto-off-blocked"), QStringLiteral("save-all"),
                QStringLiteral("data-dump")}},
        {QStringLiteral("refresh-sensor"), {}, kInstrument},
        {QStringLiteral("report"), {}, kInstrument + Names{QStringLiteral("output")}},
        {QStringLiteral("offsets"), {}, kInstrument},
        {QStringLiteral("techfile"), {}, kInstrument + Names{QStringLiteral("output"), QStringLiteral("download"), kArchiveDb}},
        {QStringLiteral("archive"), QStringLiteral("list"), {kArchiveDb}},
        {QStringLiteral("archive"), QStringLiteral("export"),
            kDataFile + Names{QStringLiteral("serial"), QStringLiteral("generation"), QStringLiteral("all"), kArchiveDb}},
        {QStringLiteral("archive"), QStringLiteral("push"), {QStringLiteral("serial"), kArchiveDb}},
        {QStringLiteral("password"), {}, {}},
        {QStringLiteral("site"), {}, {QStringLiteral("out"), kArchiveDb}},
        {QStringLiteral("summary"), {},
            kInstrument + kFilter
                + Names{QStringLiteral("limit"), QStringLiteral("window"), QStringLiteral("pdf"), QStringLiteral("json"),
                    QStringLiteral("archive"), QStringLiteral("serial"), QStringLiteral("generation"), QStringLiteral("all"),
                    QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("new"), kArchiveDb}},
    };
    return table;
}

const Use* find(const QString& command, const QString& sub)
{
    for (const Use& use : Table())
        if (use.command == command && (use.sub.isEmpty() || use.sub == sub))
            return &use;
    return nullptr;
}

// The long name of an option as the command line gave it (-o, -h).
QString longName(const QString& given)
{
    static const QHash<QString, QString> aliases{{QStringLiteral("o"), QStringLiteral("output")},
        {QStringLiteral("h"), QStringLiteral("help")}};
    return aliases.value(given, given);
}

// Why an option does not go with a command, where a reason says more than
// that it does not.
QString reasonFor(const QString& command, const QString& option)
{
    if (command == QLatin1String("erase") && option == QLatin1String("from"))
        return QStringLiteral("erase always starts at slot 1: --from does not go with it");
    if (command == QLatin1String("collect") && (option == QLatin1String("port") || option == QLatin1String("auto")))
        return QStringLiteral("collect finds the instruments itself: --port and --auto do not go with it");
    return {};
}

// The filter options and the format whose selection they set.
struct FilterFormat {
    QString option;
    DataFormats::Selection selection;
    DataFormat format;
};
const FilterFormat kFilterFormats[] = {
    {QStringLiteral("scheduled"), DataFormats::Selection::Schedule, DataFormat::BySchedule},
    {QStringLiteral("unscheduled"), DataFormats::Selection::Schedule, DataFormat::BySchedule},
    {QStringLiteral("date-from"), DataFormats::Selection::DateRange, DataFormat::ByDateRange},
    {QStringLiteral("date-to"), DataFormats::Selection::DateRange, DataFormat::ByDateRange},
    {QStringLiteral("conc-a"), DataFormats::Selection::Concentration, DataFormat::ByConcentration},
    {QStringLiteral("conc-b"), DataFormats::Selection::Concentration, DataFormat::ByConcentration},
    {QStringLiteral("conc-rule"), DataFormats::Selection::Concentration, DataFormat::ByConcentration},
};

// A filter option goes with the format that filters by it (without --format
// the format is dd-mmm-yyyy, which filters by nothing). An unknown format is
// left for the format's own check.
QString filterMisuse(const QCommandLineParser& parser)
{
    const QString formatOption = QStringLiteral("format");
    const std::optional<DataFormat> format = parser.isSet(formatOption)
        ? DataFormats::parse(parser.value(formatOption))
        : std::optional(DataFormat::AllDayMonthName);
    if (!format)
        return {};
    for (const FilterFormat& f : kFilterFormats) {
        if (parser.isSet(f.option) && DataFormats::selection(*format) != f.selection)
            return QStringLiteral("--%1 goes with --format %2").arg(f.option, DataFormats::cliName(f.format));
    }
    return {};
}
} // namespace

const QStringList& GlobalOptionNames()
{
    static const QStringList names{QStringLiteral("help"), QStringLiteral("version"), QStringLiteral("data-dir"),
        QStringLiteral("yes"), QStringLiteral("password")};
    return names;
}

QStringList OptionsOf(const QString& command, const QString& subCommand)
{
    const Use* use = find(command, subCommand);
    return use ? use->options : QStringList();
}

QStringList CommandsInTable()
{
    QStringList names;
    for (const Use& use : Table())
        names << (use.sub.isEmpty() ? use.command : use.command + QLatin1Char(' ') + use.sub);
    return names;
}

QString OptionMisuse(const QCommandLineParser& parser, const QString& command, const QStringList& arguments)
{
    const QString sub = arguments.value(0);
    const Use* use = find(command, sub);
    if (!use)
        return {};   // a sub-command that does not exist is the command's own usage error
    const QString form = use->sub.isEmpty() ? command : command + QLatin1Char(' ') + use->sub;
    for (const QString& given : parser.optionNames()) {
        const QString option = longName(given);
        if (GlobalOptionNames().contains(option) || use->options.contains(option))
            continue;
        const QString reason = reasonFor(command, option);
        return reason.isEmpty() ? QStringLiteral("--%1 does not go with %2").arg(option, form) : reason;
    }
    if (parser.isSet(QStringLiteral("demo")) && (parser.isSet(QStringLiteral("port")) || parser.isSet(QStringLiteral("auto"))))
        return QStringLiteral("--demo is the instrument: --port and --auto do not go with it");
    return filterMisuse(parser);
}

bool OnlyReads(const QString& command, const QStringList& arguments, const QCommandLineParser& parser)
{
    const QString sub = arguments.value(0);
    if (command == QLatin1String("ports"))
        return true;
    if (command == QLatin1String("archive"))
        return sub == QLatin1String("list") || sub == QLatin1String("export");
    return command == QLatin1String("summary") && parser.isSet(QStringLiteral("archive"));
}
