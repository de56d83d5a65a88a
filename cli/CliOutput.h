#pragma once
#include <QCommandLineOption>
#include <QString>

// A line on stdout, flushed so that a caller reading the pipe sees it at
// once, its units as the terminal shows them (TerminalUnits).
void PrintLine(const QString& line);

// A text with its units written one way: mg/m³ and °C where the locale's
// character set is UTF-8, else mg/m3 and degC (never "mg/M^3" or "oC").
QString TerminalUnits(const QString& text, bool utf8);
QString TerminalUnits(const QString& text);

// An option that takes a value, from the Latin-1 texts of its name, help and value name.
QCommandLineOption ValueOption(const char* name, const char* help, const char* value);
