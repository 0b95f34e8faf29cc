#pragma once

#include <QString>

class QWidget;

// The box of the save dialogs that find the chosen name taken, as most of them word it.
inline const QString kFileTakenText = QStringLiteral("已经存在一个相同名字的文件，请更换其他名字！");
inline const QString kFileTakenTitle = QStringLiteral("文件已存在");

// Asks with the save dialog for a file to create. A name typed without an extension gets the
// one of the filter's first pattern ("文本文件(*.txt)|*.txt" gives ".txt"): the desktop opens a
// file by its extension, and a file without one by a double click in nothing. While a file of
// that name exists, takenText says so (information icon, title takenTitle) and the dialog comes
// again, so no file is ever written over. Empty when the user cancels.
QString ChooseNewFile(const QString& filter, QWidget* parent, const QString& takenText = kFileTakenText,
                      const QString& takenTitle = kFileTakenTitle);
