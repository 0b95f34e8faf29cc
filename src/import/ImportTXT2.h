#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "TextFileLines.h"

class QFile;
class SendPage;
namespace Ui {
class ImportTXT2;
}

// "号码导入向导": adds the mobile numbers of a text file to the plain number list, one number
// per line or separated by ";", then removes duplicates through the list's DelRepeat, reports
// the count and closes. Imported numbers are never queued for the white list.
//
// The file is read a chunk at a time and every line or piece is checked as it comes in, so a
// file of any size can be imported: what the import holds is the numbers it found, never the
// file's text.
//
// A long import keeps the window painting and lets "取消" be pressed. Closing the dialog in
// any way while an import runs stops it at its next pause: the numbers already in the list
// stay there and are de-duplicated, no count is reported.
class ImportTXT2 final : public QDialog
{
    Q_OBJECT
public:
    ImportTXT2(SendPage& list, QWidget* owner);
    ~ImportTXT2() override;

    void AeroButton1_Click(); // "…"
    void AeroButton2_Click(); // "确定"
    // How long the import works between two pauses for the window's events (ms); 0 pauses
    // after every line or piece.
    void setYieldInterval(int ms) { m_yieldMs = ms; }
    // How many bytes of the file are read at a time.
    void setReadChunkBytes(qint64 bytes) { m_chunkBytes = bytes; }
    bool importRunning() const { return m_running; }

public Q_SLOTS:
    void reject() override;

private:
    enum class Outcome
    {
        Finished,
        Cancelled,
        Failed
    };
    Outcome importLines(QFile& file, qint32& count);
    Outcome importPieces(QFile& file, qint32& count);
    // Adds the numbers to the list in one sorted pass and empties numbers.
    void addToList(std::vector<qint64>& numbers);
    bool sliceUsedUp() const;
    // Lets the window handle its events; false when the import has to stop because the dialog
    // was closed.
    bool yieldToWindow();
    // The same once the time slice is used up.
    bool pause();

    std::unique_ptr<Ui::ImportTXT2> ui;
    SendPage& m_list;
    int m_yieldMs = 20;
    qint64 m_chunkBytes = textfile::Reader::kChunkBytes;
    bool m_running = false;
    bool m_cancelled = false;
    qint64 m_sliceStart = 0;
};
