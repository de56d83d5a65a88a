#pragma once
#include <QString>
#include <QStringList>

// A command line as the program records it (the session log, the options a
// technical file and a data file's header keep): every secret is withheld.
// Withheld are the value of --password (also "-password", "=VALUE" forms),
// the password inside an address ("scheme://user:SECRET@host", also when
// the address is %-encoded), a "password=SECRET" parameter, and any
// argument holding one of secretValues (the password variables' values).
// A secret value shorter than SecretValueMinChars is withheld only where it
// is a whole argument, so a one-letter password does not blot out the text.

inline const QString WithheldText = QStringLiteral("(withheld)");
inline constexpr int SecretValueMinChars = 4;

QString MaskedCommandLine(const QStringList& arguments, const QStringList& secretValues);

// The same, with the values of TOLVI_PASSWORD and PGPASSWORD as the secrets.
QString MaskedCommandLine(const QStringList& arguments);
