#pragma once
#include <QByteArray>
#include <QString>

// Publishing a site into a folder in one step. The new site is written into
// a folder beside the target ("." + its name + ".new"), then the two are
// swapped with one rename, so a reader sees either the old site whole or the
// new one whole; the old one is then removed. The target must be missing,
// empty, or a site written here before (it holds SiteMarkerName); it is never
// a link, and nothing outside it and the folder beside it is touched. Two
// publications into one folder do not overlap: the second is refused while
// the first holds the lock on the folder around it.
inline const QString SiteMarkerName = QStringLiteral(".tolvi-site");

class SiteFolder {
public:
    explicit SiteFolder(const QString& target);
    ~SiteFolder();   // removes a staging folder that was not published
    SiteFolder(const SiteFolder&) = delete;
    SiteFolder& operator=(const SiteFolder&) = delete;

    // Checks the target and makes an empty staging folder; false with error().
    bool prepare();
    QString error() const { return error_; }

    // The marker of the site published before (empty when none).
    QByteArray previousMarker() const;
    // Writes a file of the new site (name relative, without folders).
    bool write(const QString& name, const QByteArray& content);
    // Takes a file of the published site unchanged into the new one (a hard
    // link, so it is not rewritten); false when it is not there.
    bool keep(const QString& name);
    // Writes a file, or keeps the published one when it holds the same bytes.
    bool writeOrKeep(const QString& name, const QByteArray& content);
    // How many files were written and kept.
    int written() const { return written_; }
    int kept() const { return kept_; }

    // Writes the marker and swaps the new site in; false with error().
    bool publish(const QByteArray& marker);

private:
    QString inTarget(const QString& name) const;
    QString inStaging(const QString& name) const;

    QString target_;
    QString staging_;
    int parentLock_ = -1;            // the folder around the target, locked while publishing
    bool targetExists_ = false;
    bool staged_ = false;
    int written_ = 0;
    int kept_ = 0;
    QString error_;
};

// A name from the archive (a serial number) as a file name in the site:
// letters, digits, "-" and "_" stay, any other character becomes "~" and
// its code in hexadecimal, so two serial numbers never share a file and no
// name climbs out of the folder.
QString SiteFileStem(const QString& serial);
