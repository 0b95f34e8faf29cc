/*
 * Starts the QUORVEL_SEND_CHILD program in hold mode for a folder and user, reads its output up to
 * the first line, and sets m_holds when that line starts with "held"; end() kills the child.
 */
#include "OtherSignIn.h"

OtherSignIn::OtherSignIn(const QString& folder, const QString& user)
{
    m_process.start(QStringLiteral(QUORVEL_SEND_CHILD), {folder, user, QStringLiteral("hold")});
    if (!m_process.waitForStarted(5000))
        return;
    QByteArray output;
    while (!output.contains('\n') && m_process.waitForReadyRead(5000))
        output += m_process.readAllStandardOutput();
    m_holds = output.startsWith("held");
}

OtherSignIn::~OtherSignIn()
{
    end();
}

void OtherSignIn::end()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}
