#include "NewFileChoice.h"

#include "Desktop.h"

#include <QFileInfo>
#include <QStringList>

namespace {

// "txt" of "文本文件(*.txt)|*.txt"; empty when the first pattern names no single extension
// ("*.*", or a filter without patterns).
QString filterExtension(const QString& filter)
{
    const QString pattern = filter.section(u'|', 1, 1).section(u';', 0, 0).trimmed();
    if (!pattern.startsWith(QStringLiteral("*.")))
        return QString();
    const QString extension = pattern.mid(2);
    if (extension.isEmpty() || extension.contains(u'*') || extension.contains(u'?'))
        return QString();
    return extension;
}

QString withExtension(const QString& path, const QString& extension)
{
    if (extension.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    // "name." asks for no more than the extension after its dot.
    return path.endsWith(u'.') ? path + extension : path + u'.' + extension;
}

} // namespace

QString ChooseNewFile(const QString& filter, QWidget* parent, const QString& takenText, const QString& takenTitle)
{
    const QString extension = filterExtension(filter);
    for (;;) {
        const QString chosen = Desktop::instance().saveFile(filter, parent);
        if (chosen.isEmpty())
            return QString();
        const QString path = withExtension(chosen, extension);
        if (!QFileInfo::exists(path))
            return path;
        MsgBox(takenText, takenTitle, Desktop::Icon::Information, Desktop::Buttons::Ok, parent);
    }
}
