#pragma once
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// Which option goes with which command. An option a command does not read
// is a usage error, found before the data folder is touched or anything is
// sent: a script that gives one learns at once that it was not obeyed.

// The options every command takes.
const QStringList& GlobalOptionNames();
// The long names of the options the command (and its sub-command, the
// first argument of "schedule" and "archive") takes besides the global ones.
QStringList OptionsOf(const QString& command, const QString& subCommand);
// Every command and sub-command the table names, as "command" or "command sub".
QStringList CommandsInTable();

// Empty when every option given goes with the command, its sub-command and
// the other options; else the usage line that says why not.
QString OptionMisuse(const QCommandLineParser& parser, const QString& command, const QStringList& arguments);

// Whether the command only reads (ports, archive list and export, summary
// --archive): it makes no data folder and writes nothing where none exists.
bool OnlyReads(const QString& command, const QStringList& arguments, const QCommandLineParser& parser);
