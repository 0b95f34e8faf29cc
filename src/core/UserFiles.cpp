/*
 * Maps a user name to the spelling of that user's files in a folder, ignoring letter case only for
 * A to Z. UserFileStem takes an exact "<name>.mdb" first, then the first match in sorted order.
 * UserLockFile folds the name, so every spelling gives one lock file.
 */
#include "UserFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace {

const QString kDatabaseSuffix = QStringLiteral(".mdb");

// Only A to Z are lowered; other letters stay as they are, so "ÄB" gives "Äb".
QString foldAscii(QString text)
{
    for (QChar& c : text) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return text;
}

} // namespace

bool IsReservedUserName(const QString& name)
{
    const QString folded = foldAscii(name);
    return folded == QLatin1String("data") || folded == QLatin1String("user");
}

QString UserFileStem(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    if (QFileInfo::exists(dir.filePath(name + kDatabaseSuffix)))
        return name;
    QStringList files = dir.entryList(QDir::Files);
    // Plain code-unit order, so that two spellings left by an older version always give the same one.
    std::sort(files.begin(), files.end());
    const QString wanted = foldAscii(name);
    for (const QString& file : files) {
        if (!file.endsWith(kDatabaseSuffix))
            continue;
        const QString stem = file.chopped(kDatabaseSuffix.size());
        if (foldAscii(stem) == wanted)
            return stem;
    }
    // With no matching file, as for a new user, the name keeps the spelling it was given.
    return name;
}

QString UserLockFile(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(foldAscii(name) + QStringLiteral(".lock"));
}
