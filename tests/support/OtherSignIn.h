#pragma once

#include <QProcess>
#include <QString>

// Another process signed in as a user on a program folder: it holds the user's lock from the
// construction until end() kills it as the system would (SIGKILL) or it is destroyed.
class OtherSignIn final
{
public:
    OtherSignIn(const QString& folder, const QString& user);
    ~OtherSignIn();
    OtherSignIn(const OtherSignIn&) = delete;
    OtherSignIn& operator=(const OtherSignIn&) = delete;

    // It took the lock (false: it was refused or did not start).
    bool holds() const { return m_holds; }
    void end();

private:
    QProcess m_process;
    bool m_holds = false;
};
